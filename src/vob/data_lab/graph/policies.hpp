// What the policies of data-lab compute versions 0 to 12 share (each version's own row is its
// vN/version.hpp). Side by side:
//
//   version  dataset names      segments     users keys   validation  rights per dataset   statistics code
//   0        "dataset_users".. always       each column  2           6                    pandas script
//   1        as 0              always       pair         2           6                    pandas script
//   2        as 0              as provided  pair         2           6                    pandas script
//   3, 4     as 0              as provided  pair         4, 5        8 (with the log)     bootstrap A, package of v3
//   5, 6     as 0              as provided  pair         6           8                    bootstrap B, packages of
//                                                                                          media insights v4, v5
//   7        "matching"..      as provided  pair         8           10 (with env report) bootstrap B, package of
//   8 to 10  as 7              as provided  pair         9 to 11     10 (shared env)      media insights v5
//   11, 12   as 7              as provided  pair         12, 13      10 (shared env)      bootstrap C, package of
//                                                                                          RA-vazev v7
//
// Versions 0 to 2 leave a dataset the lab does not provide out of datalab_config.json; later
// versions write null. Where a data lab's package is a media room's, it carries that same build.
#pragma once

#include "vob/data_lab/graph/graph.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_lab::graph {

// The pandas script of versions 0 to 2: validation generation 2, rights on the validation
// check and report only, the validated directories read, absent datasets left out.
inline constexpr StatisticsPolicy script_policy{
    .validate = validate_with<validation::add_nodes_v2>,
    .statistics = Statistics::Script,
    .names = DatasetNames::Dataset,
    .embeddings_scope = EmbeddingsScope::Nullable,
    .log_grants = false,
    .absent = AbsentDataset::LeftOut,
};

// The packages of versions 3 to 12.
inline constexpr StatisticsPolicy package_policy{
    .statistics = Statistics::Package,
    .names = DatasetNames::Dataset,
    .embeddings_scope = EmbeddingsScope::Nullable,
};

inline std::string own_environment_report(std::string_view dataset) {
    return validation::get_dataset_env_report_id(dataset);
}

inline constexpr std::string_view bootstrap_a = "scripts/data_lab/v3/publisher_data_statistics.py";
inline constexpr std::string_view bootstrap_b = "scripts/data_lab/v5/publisher_data_statistics.py";
inline constexpr std::string_view bootstrap_c = "scripts/data_lab/v11/publisher_data_statistics.py";
inline constexpr std::string_view package_v3 = "scripts/data_lab/v3/qj_media_dcr.tar.gz";
inline constexpr std::string_view media_insights_v4_package = "scripts/media_insights/v4/qj_media_dcr.tar.gz";
inline constexpr std::string_view media_insights_v5_package = "scripts/media_insights/v5/qj_media_dcr.tar.gz";
inline constexpr std::string_view ab_media_v7_package = "scripts/ab_media/v7/qj_media_dcr.tar.gz";

template <const auto& builder>
constexpr StatisticsPolicy package_version(std::string_view script, std::string_view package,
                                           DatasetNames names = DatasetNames::Dataset,
                                           EnvironmentReport environment_report = nullptr) {
    StatisticsPolicy p = package_policy;
    p.validate = validate_with<builder>;
    p.script = script;
    p.package = package;
    p.names = names;
    p.environment_report = environment_report;
    return p;
}

}  // namespace vob::data_lab::graph
