// Data-science version 6 as the core sees it: rooms and commits of the version 6 node model
// (NodeV6), with the configuration member "enableAirlock" (carried), compiled through the version
// 9 node model with table leaves validated by validation generation 3 after both of their
// specifications are looked up; and the upgrade of a version 5 room (nodes and commits into the
// version 6 node model, "enableAllowEmptyFilesInValidation" and "enableAirlock" false). The
// upgrade to version 7 belongs to version 7.
#pragma once

#include <utility>

#include "vob/data_science/node_model_v6/nodes.hpp"
#include "vob/data_science/v5/version.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v6 {

struct Model {
    using Node = node_model_v6::NodeV6;
    using CommitKind = node_model_v6::DataScienceCommitKindV6;
};

namespace policies {
inline constexpr node_model::NodeCompilerPolicy v6 =
    node_model_v4::policy(&node_model_v4::validate_with_script<validation::add_nodes_v3>, true);
}  // namespace policies

struct Version : node_model::NodeModelVersion<Version, 6, policies::v6, node_model_v4::Records<6, Model>> {
    static Room upgrade(v5::Version::Room room);
};

}  // namespace vob::data_science::v6

// Compiled once, in version.cpp.
DATA_SCIENCE_NODE_MODEL_V4_RECORDS(extern, 6, vob::data_science::v6::Model);
DATA_SCIENCE_NODE_MODEL_VERSION(extern, vob::data_science::v6::Version::Room, vob::data_science::v6::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v6::Version, 6, vob::data_science::v6::policies::v6, vob::data_science::node_model_v4::Records<6, vob::data_science::v6::Model>>);
