// Dataset validation configuration: per-column and table rules that the validation inside the
// enclave applies. The compiler only carries them: read from data-room JSON (columns and table
// rules), built in code by the media families and data labs, written as JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vob/json/json.hpp"
#include "vob/models/format_types.hpp"

namespace vob::models::validation_config::v0 {

using models::format_types::v0::FormatType;
using models::format_types::v0::HashingAlgorithm;

struct NumericRangeRule {
    std::optional<double> greater_than_equals;
    std::optional<double> greater_than;
    std::optional<double> less_than;
    std::optional<double> less_than_equals;
    friend bool operator==(const NumericRangeRule&, const NumericRangeRule&) = default;
};

constexpr auto describe(json::For<NumericRangeRule>) {
    using T = NumericRangeRule;
    return json::record<T>("NumericRangeRule",
                           json::optional("greaterThanEquals", &T::greater_than_equals),
                           json::optional("greaterThan", &T::greater_than),
                           json::optional("lessThan", &T::less_than),
                           json::optional("lessThanEquals", &T::less_than_equals));
}

struct ColumnValidationV0 {
    std::optional<std::string> name;
    FormatType format_type = FormatType::String;
    bool allow_null = false;
    std::optional<HashingAlgorithm> hash_with;
    std::optional<NumericRangeRule> in_range;
    friend bool operator==(const ColumnValidationV0&, const ColumnValidationV0&) = default;
};

constexpr auto describe(json::For<ColumnValidationV0>) {
    using T = ColumnValidationV0;
    return json::record<T>("ColumnValidationV0", json::optional_omitted("name", &T::name),
                           json::required("formatType", &T::format_type),
                           json::required("allowNull", &T::allow_null),
                           json::optional_omitted("hashWith", &T::hash_with),
                           json::optional_omitted("inRange", &T::in_range));
}

struct ColumnTuple {
    std::vector<std::uint64_t> columns;
    friend bool operator==(const ColumnTuple&, const ColumnTuple&) = default;
};

constexpr auto describe(json::For<ColumnTuple>) {
    return json::record<ColumnTuple>("ColumnTuple", json::required("columns", &ColumnTuple::columns));
}

struct UniquenessValidationRule {
    std::vector<ColumnTuple> unique_keys;
    friend bool operator==(const UniquenessValidationRule&, const UniquenessValidationRule&) = default;
};

constexpr auto describe(json::For<UniquenessValidationRule>) {
    using T = UniquenessValidationRule;
    return json::record<T>("UniquenessValidationRule", json::required("uniqueKeys", &T::unique_keys));
}

struct NumRowsValidationRule {
    std::optional<std::uint64_t> at_least;
    std::optional<std::uint64_t> at_most;
    friend bool operator==(const NumRowsValidationRule&, const NumRowsValidationRule&) = default;
};

constexpr auto describe(json::For<NumRowsValidationRule>) {
    using T = NumRowsValidationRule;
    return json::record<T>("NumRowsValidationRule", json::optional_omitted("atLeast", &T::at_least),
                           json::optional_omitted("atMost", &T::at_most));
}

struct TableValidationV0 {
    std::optional<bool> allow_empty;
    std::optional<UniquenessValidationRule> uniqueness;
    std::optional<NumRowsValidationRule> num_rows;
    friend bool operator==(const TableValidationV0&, const TableValidationV0&) = default;
};

constexpr auto describe(json::For<TableValidationV0>) {
    using T = TableValidationV0;
    return json::record<T>("TableValidationV0", json::optional_omitted("allowEmpty", &T::allow_empty),
                           json::optional_omitted("uniqueness", &T::uniqueness),
                           json::optional_omitted("numRows", &T::num_rows));
}

// Written only (the validation node builders write it; nothing reads it).
struct ValidationConfigV0 {
    std::vector<ColumnValidationV0> columns;
    std::optional<TableValidationV0> table;
    friend bool operator==(const ValidationConfigV0&, const ValidationConfigV0&) = default;
};

constexpr auto describe(json::For<ValidationConfigV0>) {
    using T = ValidationConfigV0;
    return json::record<T>("ValidationConfigV0", json::required("columns", &T::columns),
                           json::optional_omitted("table", &T::table));
}

}  // namespace vob::models::validation_config::v0

namespace vob::models::validation_config {

// The versioned envelope, written {"version":"v0","config":{...}}.
struct ValidationConfig : std::variant<v0::ValidationConfigV0> {
    using variant::variant;

    // Every column with `hash_with` gets the format HASH_SHA256_HEX, and no column keeps
    // `hash_with`; everything else is kept.
    ValidationConfig with_hash_format_if_required() &&;
};

constexpr auto describe(json::For<ValidationConfig>) {
    return json::adjacently_tagged<ValidationConfig>("ValidationConfig", "version", "config",
                                                     json::newtype<0>("v0"));
}

// The JSON text of `config` with the hash format applied (see with_hash_format_if_required), as
// the validation runner reads it; the configuration is copied only when a column asks for a hash.
std::string to_runner_text(const ValidationConfig& config);

}  // namespace vob::models::validation_config
