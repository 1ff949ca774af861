// RA-vazev compute version 2: the graph with the room's Python environment (node_table), every
// dataset validated by generation 8, the report rows of the per-dataset validation environments
// and "ingest_audiences_report" in the data partners' grants, the package archive it shares with
// version 3, and the scripts that size the Spark sessions of some nodes from their input files.
#pragma once

#include <array>
#include <string_view>

#include "vob/ab_media/compiler/version.hpp"
#include "vob/validation/generations.hpp"

namespace vob::ab_media::v2 {

// The scripts of versions 2 to 6 (version 6's own first, then those of version 7), and the pins
// every version from 2 on installs in the room's Python environment.
inline constexpr std::array<std::string_view, 2> sized_spark_directories{"scripts/ab_media/v6/", "scripts/ab_media/v7/"};
inline constexpr std::string_view requirements = "scripts/ab_media/v7/requirements.txt";

inline constexpr compiler::CompilerPolicy policy{
    .add_nodes_for_validation = validation::add_nodes_v8,
    .report_grants = {.validation = compiler::ValidationGrants::PerDatasetEnvironments,
                      .ingest_audiences_report = compiler::IngestReportGrant::DataPartner},
    .package_archive = "scripts/ab_media/v2/qj_media_dcr.tar.gz",
    .requirements = requirements,
    .nodes = compiler::node_table,
    .scripts = {sized_spark_directories},
};

using Version = compiler::CompilerVersion<2, policy>;

}  // namespace vob::ab_media::v2
