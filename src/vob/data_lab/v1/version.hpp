// Data-lab compute version 1: the statistics graph (graph/graph.hpp) with version 0 keying the
// users dataset by its pair of columns; graph/policies.hpp compares the versions.
#pragma once

#include "vob/data_lab/graph/policies.hpp"

namespace vob::data_lab::v1 {

inline constexpr graph::StatisticsPolicy policy = [] {
    graph::StatisticsPolicy p = graph::script_policy;
    p.segments_always = true;
    p.script = "scripts/data_lab/v1/publisher_data_statistics.py";
    return p;
}();

using Version = graph::StatisticsVersion<1, policy>;

}  // namespace vob::data_lab::v1
