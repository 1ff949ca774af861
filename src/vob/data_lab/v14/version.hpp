// Data-lab compute version 14: the statistics graph (graph/graph.hpp) with validation
// generation 14 and the package archive of versions 13 and 14, run in the data lab's own Python environment.
#pragma once

#include "vob/data_lab/graph/graph.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_lab::v14 {

inline constexpr graph::StatisticsPolicy policy{
    .validate = graph::validate_with<validation::add_nodes_v14>,
    .environment_report = graph::shared_environment_report,
    .statistics = graph::Statistics::Environment,
    .script = "scripts/data_lab/v15/publisher_data_statistics.py",
    .package = "scripts/data_lab/v13/qj_media_dcr.tar.gz",
    .package_api = "scripts/data_lab/v15/qj_media_dcr_api.tar.gz",
};

using Version = graph::StatisticsVersion<14, policy>;

}  // namespace vob::data_lab::v14
