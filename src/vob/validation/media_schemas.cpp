/*
 * Builds the fixed validation rules of the standard publisher datasets. Two local helpers do the
 * work: column() fills one column rule, and with_unique_key() wraps a column list with one table
 * rule holding a single uniqueness tuple of column positions. Each public function only lists its
 * columns and picks the key positions.
 */
#include "vob/validation/media_schemas.hpp"

#include <string>
#include <utility>
#include <vector>

namespace vob::validation {

namespace {

using models::format_types::v0::FormatType;
using models::validation_config::ValidationConfig;
using models::validation_config::v0::ColumnTuple;
using models::validation_config::v0::ColumnValidationV0;
using models::validation_config::v0::TableValidationV0;
using models::validation_config::v0::UniquenessValidationRule;
using models::validation_config::v0::ValidationConfigV0;

ColumnValidationV0 column(std::string name, FormatType format, bool allow_null) {
    ColumnValidationV0 column;
    column.name = std::move(name);
    column.format_type = format;
    column.allow_null = allow_null;
    return column;
}

// `key` holds positions into `columns`, not names: {0, 1} names the first two columns. The table
// rule gets exactly one ColumnTuple.
ValidationConfig with_unique_key(std::vector<ColumnValidationV0> columns, std::vector<std::uint64_t> key) {
    TableValidationV0 table;
    table.uniqueness = UniquenessValidationRule{{ColumnTuple{std::move(key)}}};
    ValidationConfigV0 config;
    config.columns = std::move(columns);
    config.table = std::move(table);
    return config;
}

}  // namespace

ValidationConfig matching_validation_config(FormatType matching_id_format,
                                            std::optional<models::format_types::v0::HashingAlgorithm> hashing_algorithm) {
    // Any hashing algorithm overrides `matching_id_format`: the column must then hold SHA-256 hex,
    // whichever algorithm is named.
    const FormatType format = hashing_algorithm ? FormatType::HashSha256Hex : matching_id_format;
    return with_unique_key({column("user_id", FormatType::String, false), column("matching_id", format, false)},
                           {0, 1});
}

ValidationConfig segments_validation_config() {
    return with_unique_key(
        {column("user_id", FormatType::String, false), column("segment", FormatType::String, false)}, {0, 1});
}

ValidationConfig demographics_validation_config() {
    return with_unique_key({column("user_id", FormatType::String, false), column("age", FormatType::String, true),
                            column("gender", FormatType::String, true)},
                           {0});
}

// For embedding_count 3 the columns are user_id, scope, e0, e1, e2. The reserve of count + 2
// covers exactly those five.
ValidationConfig embeddings_validation_config(std::size_t embedding_count, EmbeddingsScope scope) {
    std::vector<ColumnValidationV0> columns;
    columns.reserve(embedding_count + 2);
    columns.push_back(column("user_id", FormatType::String, false));
    // The scope column accepts null only under EmbeddingsScope::Nullable. It stays part of the
    // unique key {0, 1} either way.
    columns.push_back(column("scope", FormatType::String, scope == EmbeddingsScope::Nullable));
    for (std::size_t i = 0; i < embedding_count; ++i) {
        std::string name(1, 'e');
        name += std::to_string(i);
        columns.push_back(column(std::move(name), FormatType::Float, true));
    }
    return with_unique_key(std::move(columns), {0, 1});
}

}  // namespace vob::validation
