// Data-lab compute version 12: the statistics graph (graph/graph.hpp) with version 11 with
// validation generation 13; graph/policies.hpp compares the versions.
#pragma once

#include "vob/data_lab/graph/policies.hpp"

namespace vob::data_lab::v12 {

inline constexpr graph::StatisticsPolicy policy = graph::package_version<validation::add_nodes_v13>(
    graph::bootstrap_c, graph::ab_media_v7_package, graph::DatasetNames::Media, graph::shared_environment_report);

using Version = graph::StatisticsVersion<12, policy>;

}  // namespace vob::data_lab::v12
