// Data-science version 4: rooms and commits of the version 4 node model (NodeV2), compiled through
// the version 9 node model with table leaves validated by validation generation 2.
#pragma once

#include "vob/data_science/node_model_v4/policy.hpp"
#include "vob/data_science/records.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v4 {

inline constexpr node_model::NodeCompilerPolicy policy =
    node_model_v4::policy(&node_model_v4::validate_with_script<validation::add_nodes_v2>, false);

using Version = node_model::NodeModelVersion<4, policy, records::Records<4>>;

}  // namespace vob::data_science::v4
