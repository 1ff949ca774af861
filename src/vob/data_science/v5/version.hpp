// Data-science version 5 as the core sees it: version 4 with the configuration member
// "enableAllowEmptyFilesInValidation" (carried) and table leaves validated by validation
// generation 3, and the upgrade of a version 4 room (the member added, false). The upgrade to
// version 6 belongs to version 6.
#pragma once

#include <utility>

#include "vob/data_science/v4/version.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v5 {

using v4::Model;

namespace policies {
inline constexpr node_model::NodeCompilerPolicy v5 =
    node_model_v4::policy(&node_model_v4::validate_with_script<validation::add_nodes_v3>, false);
}  // namespace policies

struct Version : node_model::NodeModelVersion<Version, 5, policies::v5, node_model_v4::Records<5, Model>> {
    static Room upgrade(v4::Version::Room room);
};

}  // namespace vob::data_science::v5

// Compiled once, in version.cpp.
DATA_SCIENCE_NODE_MODEL_V4_RECORDS(extern, 5, vob::data_science::v4::Model);
DATA_SCIENCE_NODE_MODEL_VERSION(extern, vob::data_science::v5::Version::Room, vob::data_science::v5::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v5::Version, 5, vob::data_science::v5::policies::v5, vob::data_science::node_model_v4::Records<5, vob::data_science::v4::Model>>);
