// Data-science version 8 as the core sees it: version 7 with the configuration member
// "enableForceSparkValidation" (false when absent), handed to the validation of the room's own
// table leaves (commits pass false), and table leaves validated by validation generation 6 without
// looking up their static-content specification; and the upgrade of a version 7 room (the member
// added, false). The upgrade to version 9 belongs to version 9.
#pragma once

#include <utility>

#include "vob/data_science/v7/version.hpp"

namespace vob::data_science::v8 {

using v6::Model;

namespace policies {
inline constexpr node_model::NodeCompilerPolicy v8 =
    node_model_v4::policy(&node_model::validate_with_generation_6, false);
}  // namespace policies

struct Version : node_model::NodeModelVersion<Version, 8, policies::v8, node_model_v4::Records<8, Model>> {
    static Room upgrade(v7::Version::Room room);
};

}  // namespace vob::data_science::v8

// Compiled once, in version.cpp.
DATA_SCIENCE_NODE_MODEL_V4_RECORDS(extern, 8, vob::data_science::v6::Model);
DATA_SCIENCE_NODE_MODEL_VERSION(extern, vob::data_science::v8::Version::Room, vob::data_science::v8::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v8::Version, 8, vob::data_science::v8::policies::v8, vob::data_science::node_model_v4::Records<8, vob::data_science::v6::Model>>);
