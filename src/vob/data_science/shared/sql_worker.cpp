/*
 * Builds a SQL worker configuration: the statement and privacy settings go into the computation,
 * and each resolved mapping adds its table name and data dependency, in the order given.
 */
#include "vob/data_science/shared/sql_worker.hpp"

namespace vob::data_science::shared {

proto::compute_sql::SqlWorkerConfiguration construct_sql_worker_configuration(
    const std::string& statement, const std::optional<proto::compute_sql::PrivacySettings>& privacy_settings,
    const std::vector<ResolvedTableMapping>& mappings) {
    proto::compute_sql::ComputationConfiguration computation{.sql_statement = statement,
                                                             .privacy_settings = privacy_settings};
    computation.table_dependency_mappings.reserve(mappings.size());
    for (const auto& mapping : mappings) {
        // node_id and further_dependencies stay out of the worker configuration.
        computation.table_dependency_mappings.push_back({mapping.table_name, mapping.dependency});
    }
    return {std::move(computation)};
}

}  // namespace vob::data_science::shared
