// Data-lab compute version 0: the statistics graph (graph/graph.hpp) with the pandas script of
// versions 0 to 2, the segments dataset always present and every column of the users dataset a key;
// graph/policies.hpp compares the versions.
#pragma once

#include "vob/data_lab/graph/policies.hpp"

namespace vob::data_lab::v0 {

inline constexpr graph::StatisticsPolicy policy = [] {
    graph::StatisticsPolicy p = graph::script_policy;
    p.segments_always = true;
    p.users_keys = graph::UsersKeys::EachColumn;
    p.script = "scripts/data_lab/v0/publisher_data_statistics.py";
    return p;
}();

using Version = graph::StatisticsVersion<0, policy>;

}  // namespace vob::data_lab::v0
