// Data-science version 12 as the core sees it: version 11's compile (v11/version.hpp) with table
// leaves validated by validation generation 10 (qj_validation 0.1.3) and the Snowflake refusal
// naming version 12, and the upgrade of a version 11 room.
#pragma once

#include "vob/data_science/node_model/version.hpp"
#include "vob/data_science/v11/version.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v12 {

namespace policies {
inline constexpr node_model::NodeCompilerPolicy v12 = [] {
    node_model::NodeCompilerPolicy policy = v11::policies::v11;
    policy.validate_table = &node_model::validate_with_package<validation::add_nodes_v10>;
    policy.snowflake_import_refusal = "Snowflake import connector nodes are not supported in v12";
    return policy;
}();
}  // namespace policies

struct Version : node_model::NodeModelVersionAfter<Version, 12, policies::v12, v11::Version> {};

}  // namespace vob::data_science::v12

DATA_SCIENCE_NODE_MODEL_RECORD_NAMES(12)

// Compiled once, in version.cpp.
DATA_SCIENCE_NUMBERED_NODE_MODEL_VERSION(extern, 12);
DATA_SCIENCE_NODE_MODEL_RENAMING_UPGRADE(extern, 12);
