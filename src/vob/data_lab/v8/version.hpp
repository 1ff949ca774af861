// Data-lab compute version 8: the statistics graph (graph/graph.hpp) with version 7 with the shared
// environment report, validation generation 9; graph/policies.hpp compares the versions.
#pragma once

#include "vob/data_lab/graph/policies.hpp"

namespace vob::data_lab::v8 {

inline constexpr graph::StatisticsPolicy policy = graph::package_version<validation::add_nodes_v9>(
    graph::bootstrap_b, graph::media_insights_v5_package, graph::DatasetNames::Media, graph::shared_environment_report);

using Version = graph::StatisticsVersion<8, policy>;

}  // namespace vob::data_lab::v8
