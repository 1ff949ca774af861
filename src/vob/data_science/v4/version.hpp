// Data-science version 4 as the core sees it: rooms and commits of the version 4 node model
// (NodeV2), compiled through the version 9 node model with table leaves validated by validation
// generation 2. The upgrade to version 5 belongs to version 5.
#pragma once

#include "vob/data_science/node_model/version.hpp"
#include "vob/data_science/node_model_v4/nodes.hpp"
#include "vob/data_science/node_model_v4/policy.hpp"
#include "vob/data_science/node_model_v4/rooms.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v4 {

struct Model {
    using Node = node_model_v4::NodeV2;
    using CommitKind = node_model_v4::DataScienceCommitKindV2;
};

namespace policies {
inline constexpr node_model::NodeCompilerPolicy v4 =
    node_model_v4::policy(&node_model_v4::validate_with_script<validation::add_nodes_v2>, false);
}  // namespace policies

struct Version : node_model::NodeModelVersion<Version, 4, policies::v4, node_model_v4::Records<4, Model>> {};

}  // namespace vob::data_science::v4

// Compiled once, in version.cpp.
DATA_SCIENCE_NODE_MODEL_V4_RECORDS(extern, 4, vob::data_science::v4::Model);
DATA_SCIENCE_NODE_MODEL_VERSION(extern, vob::data_science::v4::Version::Room, vob::data_science::v4::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v4::Version, 4, vob::data_science::v4::policies::v4, vob::data_science::node_model_v4::Records<4, vob::data_science::v4::Model>>);
