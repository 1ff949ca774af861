// Data-science version 13 as the core sees it: version 12's compile (v12/version.hpp) with
//   - table leaves validated by validation generation 11 (qj_validation 0.1.4), their
//     static-content specification looked up and its own worker protocol given to the driver
//     side of the validation;
//   - a Snowflake import refused with a text asking for version 14;
// and the upgrade of a version 12 room.
#pragma once

#include "vob/data_science/node_model/version.hpp"
#include "vob/data_science/v12/version.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v13 {

namespace policies {
inline constexpr node_model::NodeCompilerPolicy v13 = [] {
    node_model::NodeCompilerPolicy policy = v12::policies::v12;
    policy.validate_table = &node_model::validate_with_package<validation::add_nodes_v11>;
    policy.snowflake_import_refusal = "Snowflake connector nodes can only be added to Zoduzizi Vuzudoruz IZA >= v14";
    policy.look_up_driver_specification = true;
    return policy;
}();
}  // namespace policies

struct Version : node_model::NodeModelVersionAfter<Version, 13, policies::v13, v12::Version> {};

}  // namespace vob::data_science::v13

DATA_SCIENCE_NODE_MODEL_RECORD_NAMES(13)

// Compiled once, in version.cpp.
DATA_SCIENCE_NUMBERED_NODE_MODEL_VERSION(extern, 13);
DATA_SCIENCE_NODE_MODEL_RENAMING_UPGRADE(extern, 13);
