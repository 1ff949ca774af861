// Data-science version 7: version 6 with table leaves validated by validation generation 4 (the
// dataset written as CSV).
#pragma once

#include "vob/data_science/node_model_v4/policy.hpp"
#include "vob/data_science/records.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v7 {

inline constexpr node_model::NodeCompilerPolicy policy =
    node_model_v4::policy(&node_model_v4::validate_with_script_as_csv<validation::add_nodes_v4>, true);

using Version = node_model::NodeModelVersion<7, policy, records::Records<7>>;

}  // namespace vob::data_science::v7
