// Data-lab compute version 9: the statistics graph (graph/graph.hpp) with version 8 with validation
// generation 10; graph/policies.hpp compares the versions.
#pragma once

#include "vob/data_lab/graph/policies.hpp"

namespace vob::data_lab::v9 {

inline constexpr graph::StatisticsPolicy policy = graph::package_version<validation::add_nodes_v10>(
    graph::bootstrap_b, graph::media_insights_v5_package, graph::DatasetNames::Media, graph::shared_environment_report);

using Version = graph::StatisticsVersion<9, policy>;

}  // namespace vob::data_lab::v9
