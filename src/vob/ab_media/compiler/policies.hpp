// The compute versions of the shared RA-vazev compiler.
//
// Versions 2 to 7 build one graph (node_table) and differ in
//   - the validation generation of the datasets (version 2: 8, versions 3 and 4: 9, version 5:
//     10, version 6: 11, version 7: 12) and, with generation 8, the report rows of the per-dataset
//     validation environments in the grants;
//   - the grants of versions 2 and 3 on "ingest_audiences_report" for data partners;
//   - the package archive: one shared by versions 2 and 3, one by versions 4 and 5, and one each
//     for versions 6 and 7;
//   - the scripts: version 7 has its own; versions 2 to 6 size the Spark sessions of some nodes from
//     their input files (the scripts under v6/, the others those of version 7).
// Every one of them installs the same requirements in the room's Python environment.
//
// Versions 0 and 1 build the plain graph (plain_node_table) and differ only in their package
// archive and in the four scripts that deliver user lists, which version 1 has of its own; its
// other scripts are those of version 0.
#pragma once

#include <array>
#include <string_view>

#include "vob/ab_media/compiler/compiler.hpp"
#include "vob/validation/generations.hpp"

namespace vob::ab_media::compiler {

// The scripts of version 7, and those of versions 2 to 6 (version 6's own first); the pins every
// one of them installs.
inline constexpr std::array<std::string_view, 1> v7_directories{"scripts/ab_media/v7/"};
inline constexpr std::array<std::string_view, 2> sized_spark_directories{"scripts/ab_media/v6/", "scripts/ab_media/v7/"};
inline constexpr std::string_view requirements = "scripts/ab_media/v7/requirements.txt";

inline constexpr CompilerPolicy v7_policy{
    .version = 7,
    .add_nodes_for_validation = validation::add_nodes_v12,
    .package_archive = "scripts/ab_media/v7/qj_media_dcr.tar.gz",
    .requirements = requirements,
    .nodes = node_table,
    .scripts = {v7_directories},
};

inline constexpr CompilerPolicy v6_policy{
    .version = 6,
    .add_nodes_for_validation = validation::add_nodes_v11,
    .package_archive = "scripts/ab_media/v6/qj_media_dcr.tar.gz",
    .requirements = requirements,
    .nodes = node_table,
    .scripts = {sized_spark_directories},
};

inline constexpr CompilerPolicy v5_policy{
    .version = 5,
    .add_nodes_for_validation = validation::add_nodes_v10,
    .package_archive = "scripts/ab_media/v4/qj_media_dcr.tar.gz",
    .requirements = requirements,
    .nodes = node_table,
    .scripts = {sized_spark_directories},
};

// `policy` as an earlier version that validates its datasets with `validation`.
constexpr CompilerPolicy earlier(CompilerPolicy policy, unsigned version, validation::PackageValidationBuilder validation) {
    policy.version = version;
    policy.add_nodes_for_validation = validation;
    return policy;
}

inline constexpr CompilerPolicy v4_policy = earlier(v5_policy, 4, validation::add_nodes_v9);

inline constexpr CompilerPolicy v3_policy{
    .version = 3,
    .add_nodes_for_validation = validation::add_nodes_v9,
    .report_grants = {.ingest_audiences_report = IngestReportGrant::DataPartner},
    .package_archive = "scripts/ab_media/v2/qj_media_dcr.tar.gz",
    .requirements = requirements,
    .nodes = node_table,
    .scripts = {sized_spark_directories},
};

inline constexpr CompilerPolicy v2_policy = [] {
    CompilerPolicy p = earlier(v3_policy, 2, validation::add_nodes_v8);
    p.report_grants.validation = ValidationGrants::PerDatasetEnvironments;
    return p;
}();

// The four scripts that deliver user lists: version 1's refuse an advertiser audience in a room
// without remarketing.
inline constexpr std::array<std::string_view, 2> v1_directories{"scripts/ab_media/v1/", "scripts/ab_media/v0/"};
inline constexpr std::array<std::string_view, 4> v1_own_scripts{
    "get_audience_user_list_for_publisher", "get_audience_user_list_for_advertiser",
    "get_audience_user_list_for_publisher_lal", "get_audience_user_list_for_advertiser_lal"};

inline constexpr CompilerPolicy v1_policy{
    .version = 1,
    .layout = Layout::Plain,
    .report_grants = {.room_environment = false,
                      .validation = ValidationGrants::AudiencesOnly,
                      .ingest_audiences_report = IngestReportGrant::Always},
    .package_archive = "scripts/ab_media/v1/qj_media_dcr.tar.gz",
    .nodes = plain_node_table,
    .scripts = {v1_directories, v1_own_scripts},
};

inline constexpr std::array<std::string_view, 1> v0_directories{"scripts/ab_media/v0/"};

inline constexpr CompilerPolicy v0_policy = [] {
    CompilerPolicy p = v1_policy;
    p.version = 0;
    p.package_archive = "scripts/ab_media/v0/qj_media_dcr.tar.gz";
    p.scripts = {v0_directories};
    return p;
}();

}  // namespace vob::ab_media::compiler
