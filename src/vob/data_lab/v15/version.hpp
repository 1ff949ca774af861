// Data-lab compute version 15: the statistics graph (graph/graph.hpp) with validation
// generation 15 and its own package archive, run in the data lab's own Python environment.
#pragma once

#include "vob/data_lab/graph/graph.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_lab::v15 {

inline constexpr graph::StatisticsPolicy policy{
    .validate = graph::validate_with<validation::add_nodes_v15>,
    .environment_report = graph::shared_environment_report,
    .statistics = graph::Statistics::Environment,
    .script = "scripts/data_lab/v15/publisher_data_statistics.py",
    .package = "scripts/data_lab/v15/qj_media_dcr.tar.gz",
    .package_api = "scripts/data_lab/v15/qj_media_dcr_api.tar.gz",
};

using Version = graph::StatisticsVersion<15, policy>;

}  // namespace vob::data_lab::v15
