// Data-lab compute version 7: the statistics graph (graph/graph.hpp) with the media dataset names
// and each dataset's own environment report, validation generation 8; graph/policies.hpp compares
// the versions.
#pragma once

#include "vob/data_lab/graph/policies.hpp"

namespace vob::data_lab::v7 {

inline constexpr graph::StatisticsPolicy policy = graph::package_version<validation::add_nodes_v8>(
    graph::bootstrap_b, graph::media_insights_v5_package, graph::DatasetNames::Media, graph::own_environment_report);

using Version = graph::StatisticsVersion<7, policy>;

}  // namespace vob::data_lab::v7
