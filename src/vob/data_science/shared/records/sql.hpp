// The payload of an `sql` node: a statement run by the platform's SQL worker over tables of the
// room, with an optional privacy filter. TableMapping is also the table list of `sqlite` nodes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vob/json/json.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science::shared {

// Binds the name under which a statement refers to a table to the node whose output it is.
struct TableMapping {
    std::string table_name;
    std::string node_id;
    friend bool operator==(const TableMapping&, const TableMapping&) = default;
};

constexpr auto describe(json::For<TableMapping>) {
    using T = TableMapping;
    return json::record<T>("TableMapping", json::required("tableName", &T::table_name),
                           json::required("nodeId", &T::node_id));
}

// The smallest group of rows the SQL worker may aggregate over; not range-checked.
struct SqlNodePrivacyFilter {
    std::int64_t minimum_rows_count = 0;
    friend bool operator==(const SqlNodePrivacyFilter&, const SqlNodePrivacyFilter&) = default;
};

constexpr auto describe(json::For<SqlNodePrivacyFilter>) {
    return json::record<SqlNodePrivacyFilter>(
        "SqlNodePrivacyFilter",
        json::required("minimumRowsCount", &SqlNodePrivacyFilter::minimum_rows_count));
}

struct SqlComputationNode {
    std::string specification_id;
    std::string statement;
    std::optional<SqlNodePrivacyFilter> privacy_filter;  // written as null when absent
    std::vector<TableMapping> dependencies;
    friend bool operator==(const SqlComputationNode&, const SqlComputationNode&) = default;
};

constexpr auto describe(json::For<SqlComputationNode>) {
    using T = SqlComputationNode;
    return json::record<T>("SqlComputationNode",
                           json::required("specificationId", &T::specification_id),
                           json::required("statement", &T::statement),
                           json::optional("privacyFilter", &T::privacy_filter),
                           json::required("dependencies", &T::dependencies));
}

}  // namespace vob::data_science::shared

// Read and written by every node model; compiled once, in shared/records/computations.cpp.
VOB_JSON_EXTERN(vob::data_science::shared::SqlComputationNode);
