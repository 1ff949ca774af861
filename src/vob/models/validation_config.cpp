/*
 * Prepares validation configurations for the runner: columns that name a hash algorithm are
 * rewritten to the hex-hash format before the configuration is written as JSON.
 */
#include "vob/models/validation_config.hpp"

#include <algorithm>

namespace vob::models::validation_config {

ValidationConfig ValidationConfig::with_hash_format_if_required() && {
    auto& config = std::get<v0::ValidationConfigV0>(*this);
    for (auto& column : config.columns) {
        if (column.hash_with) column.format_type = models::format_types::v0::FormatType::HashSha256Hex;
        // Every column is reset; on a column without hash_with this changes nothing.
        column.hash_with.reset();
    }
    return std::move(*this);
}

std::string to_runner_text(const ValidationConfig& config) {
    const auto& columns = std::get<v0::ValidationConfigV0>(config).columns;
    // Without a hashing column, the configuration is written as it is, and the whole-configuration
    // copy is avoided.
    if (std::ranges::none_of(columns, [](const auto& column) { return column.hash_with.has_value(); })) {
        return json::to_text(config);
    }
    return json::to_text(ValidationConfig(config).with_hash_format_if_required());
}

}  // namespace vob::models::validation_config
