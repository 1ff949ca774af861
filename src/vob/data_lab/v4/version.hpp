// Data-lab compute version 4: the statistics graph (graph/graph.hpp) with version 3 with validation
// generation 5; graph/policies.hpp compares the versions.
#pragma once

#include "vob/data_lab/graph/policies.hpp"

namespace vob::data_lab::v4 {

inline constexpr graph::StatisticsPolicy policy = graph::package_version<validation::add_nodes_v5>(
    graph::bootstrap_a, graph::package_v3);

using Version = graph::StatisticsVersion<4, policy>;

}  // namespace vob::data_lab::v4
