// Configuration of the SQL worker: the `config` of SQL nodes and the configuration file of SQLite
// nodes. Field names are the package's own (camelCase); members are snake_case.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vob/proto/describe.hpp"

namespace vob::proto::compute_sql {

// Backs the enumeration field `primitiveType`; INT64, being 0, is the type of a default
// ColumnType.
enum class PrimitiveType : std::int32_t {
    INT64 = 0,
    STRING = 1,
    FLOAT64 = 2,
};

// Two scalars with zero defaults: INT64 and not nullable.
struct ColumnType {
    PrimitiveType primitive_type = PrimitiveType::INT64;
    bool nullable = false;
    friend bool operator==(const ColumnType&, const ColumnType&) = default;
};

// Both members are optional, so a column with no name compares unequal to one named with an empty
// string.
struct NamedColumn {
    std::optional<std::string> name{};
    std::optional<ColumnType> column_type{};
    friend bool operator==(const NamedColumn&, const NamedColumn&) = default;
};

// An ordered list of columns written as repeated field 1; equality compares them position by
// position.
struct TableSchema {
    std::vector<NamedColumn> named_columns{};
    friend bool operator==(const TableSchema&, const TableSchema&) = default;
};

// `table_schema` is the only field; when absent, the validation case still selects validation but
// carries no schema.
struct ValidationConfiguration {
    std::optional<TableSchema> table_schema{};
    friend bool operator==(const ValidationConfiguration&, const ValidationConfiguration&) = default;
};

// Written as an int64 field; 0 is the value of a default PrivacySettings.
struct PrivacySettings {
    std::int64_t min_aggregation_group_size = 0;
    friend bool operator==(const PrivacySettings&, const PrivacySettings&) = default;
};

// One free-text constraint, text field 1.
struct Constraint {
    std::string description{};
    friend bool operator==(const Constraint&, const Constraint&) = default;
};

// Pairs a table name used by the statement with the dependency that supplies it, as text fields 1
// and 2.
struct TableDependencyMapping {
    std::string table{};
    std::string dependency{};
    friend bool operator==(const TableDependencyMapping&, const TableDependencyMapping&) = default;
};

// The four fields take numbers 1 to 4 in member order; privacy settings may be absent while the
// two lists may be empty.
struct ComputationConfiguration {
    std::string sql_statement{};
    std::optional<PrivacySettings> privacy_settings{};
    std::vector<Constraint> constraints{};
    std::vector<TableDependencyMapping> table_dependency_mappings{};
    friend bool operator==(const ComputationConfiguration&, const ComputationConfiguration&) = default;
};

// Monostate selects neither case; ValidationConfiguration, the variant's alternative 1, is written
// as field 1 and ComputationConfiguration, alternative 2, as field 2.
struct SqlWorkerConfiguration {
    std::variant<std::monostate, ValidationConfiguration, ComputationConfiguration> configuration{};
    friend bool operator==(const SqlWorkerConfiguration&, const SqlWorkerConfiguration&) = default;
};

// Length-delimited.
std::string encode_sql_worker_configuration(const SqlWorkerConfiguration& configuration);

}  // namespace vob::proto::compute_sql

namespace vob::proto {

template <> struct EnumNames<compute_sql::PrimitiveType> {
    // The size 3 must equal the number of pairs listed below.
    static constexpr std::array<std::pair<compute_sql::PrimitiveType, std::string_view>, 3> values{{
        {compute_sql::PrimitiveType::INT64, "INT64"},
        {compute_sql::PrimitiveType::STRING, "STRING"},
        {compute_sql::PrimitiveType::FLOAT64, "FLOAT64"},
    }};
};

template <> struct Describe<compute_sql::ColumnType> {
    using M = compute_sql::ColumnType;
    static constexpr std::string_view name = "ColumnType";
    static constexpr auto fields = field_list(
        enumeration(1, "primitiveType", &M::primitive_type),
        boolean(2, "nullable", &M::nullable));
};

template <> struct Describe<compute_sql::NamedColumn> {
    using M = compute_sql::NamedColumn;
    static constexpr std::string_view name = "NamedColumn";
    static constexpr auto fields = field_list(
        text(1, "name", &M::name),
        message(2, "columnType", &M::column_type));
};

template <> struct Describe<compute_sql::TableSchema> {
    using M = compute_sql::TableSchema;
    static constexpr std::string_view name = "TableSchema";
    static constexpr auto fields = field_list(repeated(1, "namedColumns", &M::named_columns));
};

template <> struct Describe<compute_sql::ValidationConfiguration> {
    using M = compute_sql::ValidationConfiguration;
    static constexpr std::string_view name = "ValidationConfiguration";
    static constexpr auto fields = field_list(message(1, "tableSchema", &M::table_schema));
};

template <> struct Describe<compute_sql::PrivacySettings> {
    using M = compute_sql::PrivacySettings;
    static constexpr std::string_view name = "PrivacySettings";
    static constexpr auto fields = field_list(int64(1, "minAggregationGroupSize", &M::min_aggregation_group_size));
};

template <> struct Describe<compute_sql::Constraint> {
    using M = compute_sql::Constraint;
    static constexpr std::string_view name = "Constraint";
    static constexpr auto fields = field_list(text(1, "description", &M::description));
};

template <> struct Describe<compute_sql::TableDependencyMapping> {
    using M = compute_sql::TableDependencyMapping;
    static constexpr std::string_view name = "TableDependencyMapping";
    static constexpr auto fields = field_list(
        text(1, "table", &M::table),
        text(2, "dependency", &M::dependency));
};

template <> struct Describe<compute_sql::ComputationConfiguration> {
    using M = compute_sql::ComputationConfiguration;
    static constexpr std::string_view name = "ComputationConfiguration";
    // `privacySettings` is a message field backed by an optional, while the two lists are repeated
    // fields backed by vectors.
    static constexpr auto fields = field_list(
        text(1, "sqlStatement", &M::sql_statement),
        message(2, "privacySettings", &M::privacy_settings),
        repeated(3, "constraints", &M::constraints),
        repeated(4, "tableDependencyMappings", &M::table_dependency_mappings));
};

template <> struct Describe<compute_sql::SqlWorkerConfiguration> {
    using M = compute_sql::SqlWorkerConfiguration;
    static constexpr std::string_view name = "SqlWorkerConfiguration";
    // The two case_message entries carry no type and follow the variant's alternatives in order
    // after monostate.
    static constexpr auto fields = field_list(
        oneof("configuration", &M::configuration, case_message(1, "validation"), case_message(2, "computation")));
};

}  // namespace vob::proto
