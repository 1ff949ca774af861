// Data-science version 5: version 4 with the configuration member
// "enableAllowEmptyFilesInValidation" (carried; false in an upgraded version 4 room) and table
// leaves validated by validation generation 3.
#pragma once

#include "vob/data_science/node_model_v4/policy.hpp"
#include "vob/data_science/records.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v5 {

inline constexpr node_model::NodeCompilerPolicy policy =
    node_model_v4::policy(&node_model_v4::validate_with_script<validation::add_nodes_v3>, false);

using Version = node_model::NodeModelVersion<5, policy, records::Records<5>>;

}  // namespace vob::data_science::v5
