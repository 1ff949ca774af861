// Data-science version 8: version 7 with the configuration member "enableForceSparkValidation"
// (false when absent, and in an upgraded version 7 room), handed to the validation of the room's
// own table leaves (commits pass false), and table leaves validated by validation generation 6
// without looking up their static-content specification.
#pragma once

#include "vob/data_science/node_model_v4/policy.hpp"
#include "vob/data_science/records.hpp"

namespace vob::data_science::v8 {

inline constexpr node_model::NodeCompilerPolicy policy =
    node_model_v4::policy(&node_model::validate_with_generation_6, false);

using Version = node_model::NodeModelVersion<8, policy, records::Records<8>>;

}  // namespace vob::data_science::v8
