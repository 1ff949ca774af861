// Data-lab compute version 6: the statistics graph (graph/graph.hpp) with version 5 with media
// insights v5's package; graph/policies.hpp compares the versions.
#pragma once

#include "vob/data_lab/graph/policies.hpp"

namespace vob::data_lab::v6 {

inline constexpr graph::StatisticsPolicy policy = graph::package_version<validation::add_nodes_v6>(
    graph::bootstrap_b, graph::media_insights_v5_package);

using Version = graph::StatisticsVersion<6, policy>;

}  // namespace vob::data_lab::v6
