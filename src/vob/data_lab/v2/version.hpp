// Data-lab compute version 2: the statistics graph (graph/graph.hpp) with version 1 with the
// segments dataset as provided; graph/policies.hpp compares the versions.
#pragma once

#include "vob/data_lab/graph/policies.hpp"

namespace vob::data_lab::v2 {

inline constexpr graph::StatisticsPolicy policy = [] {
    graph::StatisticsPolicy p = graph::script_policy;
    p.script = "scripts/data_lab/v2/publisher_data_statistics.py";
    return p;
}();

using Version = graph::StatisticsVersion<2, policy>;

}  // namespace vob::data_lab::v2
