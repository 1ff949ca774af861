// Data-lab compute version 5: the statistics graph (graph/graph.hpp) with bootstrap B with media
// insights v4's package, validation generation 6; graph/policies.hpp compares the versions.
#pragma once

#include "vob/data_lab/graph/policies.hpp"

namespace vob::data_lab::v5 {

inline constexpr graph::StatisticsPolicy policy = graph::package_version<validation::add_nodes_v6>(
    graph::bootstrap_b, graph::media_insights_v4_package);

using Version = graph::StatisticsVersion<5, policy>;

}  // namespace vob::data_lab::v5
