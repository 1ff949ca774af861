// The configuration file of a SQLite computation node: the SQL worker's computation
// configuration built from the node's statement and its resolved table mappings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vob/proto/messages/sql_worker.hpp"

namespace vob::data_science::shared {

// One table of a SQL or SQLite statement resolved to the enclave nodes that provide it, as each
// version's `construct_table_dependency_mappings` makes it from a TableMapping.
struct ResolvedTableMapping {
    std::string node_id;                            // the TableMapping's node
    std::string dependency;                         // where the table's data is read (a table leaf: "<id>_validation")
    std::vector<std::string> further_dependencies;  // other nodes to wait for (a table leaf: its validation check)
    std::string table_name;
    friend bool operator==(const ResolvedTableMapping&, const ResolvedTableMapping&) = default;
};

// The `computation` configuration: the statement, the privacy settings as given, no
// constraints, and one table dependency mapping per resolved mapping, in order.
proto::compute_sql::SqlWorkerConfiguration construct_sql_worker_configuration(
    const std::string& statement, const std::optional<proto::compute_sql::PrivacySettings>& privacy_settings,
    const std::vector<ResolvedTableMapping>& mappings);

}  // namespace vob::data_science::shared
