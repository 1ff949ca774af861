// Data-lab compute version 3: the statistics graph (graph/graph.hpp) with the package of version 3
// with bootstrap A, validation generation 4; graph/policies.hpp compares the versions.
#pragma once

#include "vob/data_lab/graph/policies.hpp"

namespace vob::data_lab::v3 {

inline constexpr graph::StatisticsPolicy policy = graph::package_version<validation::add_nodes_v4>(
    graph::bootstrap_a, graph::package_v3);

using Version = graph::StatisticsVersion<3, policy>;

}  // namespace vob::data_lab::v3
