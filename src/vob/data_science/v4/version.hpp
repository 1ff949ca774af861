// Data-science version 4 as the core sees it: rooms and commits of the version 4 node model
// (NodeV2), compiled through the version 9 node model with table leaves validated by validation
// generation 2. The upgrade to version 5 belongs to version 5.
#pragma once

#include "vob/data_science/node_model/version.hpp"
#include "vob/data_science/v4/shared/nodes.hpp"
#include "vob/data_science/v4/shared/policy.hpp"
#include "vob/data_science/v4/shared/rooms.hpp"
#include "vob/validation/v2/validation.hpp"

namespace vob::data_science::v4 {

struct Model {
    using Node = shared::NodeV2;
    using CommitKind = shared::DataScienceCommitKindV2;
};

namespace policies {
inline constexpr node_model::NodeCompilerPolicy v4 =
    shared::policy(&shared::validate_with_script<validation::v2::add_nodes_for_validation>, false);
}  // namespace policies

struct Version : node_model::NodeModelVersion<Version, 4, policies::v4, shared::Records<4, Model>> {};

}  // namespace vob::data_science::v4

// Compiled once, in version.cpp.
DATA_SCIENCE_NODE_MODEL_VERSION(extern, vob::data_science::v4::Version::Room, vob::data_science::v4::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v4::Version, 4, vob::data_science::v4::policies::v4, vob::data_science::v4::shared::Records<4, vob::data_science::v4::Model>>);
