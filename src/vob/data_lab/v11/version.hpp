// Data-lab compute version 11: the statistics graph (graph/graph.hpp) with bootstrap C with RA-
// vazev v7's package, validation generation 12; graph/policies.hpp compares the versions.
#pragma once

#include "vob/data_lab/graph/policies.hpp"

namespace vob::data_lab::v11 {

inline constexpr graph::StatisticsPolicy policy = graph::package_version<validation::add_nodes_v12>(
    graph::bootstrap_c, graph::ab_media_v7_package, graph::DatasetNames::Media, graph::shared_environment_report);

using Version = graph::StatisticsVersion<11, policy>;

}  // namespace vob::data_lab::v11
