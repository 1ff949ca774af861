// Data-science version 7 as the core sees it: version 6 with table leaves validated by validation
// generation 4 (the dataset written as CSV), and the upgrade of a version 6 room (every member
// kept). The upgrade to version 8 belongs to version 8.
#pragma once

#include <utility>

#include "vob/data_science/v6/version.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v7 {

using v6::Model;

namespace policies {
inline constexpr node_model::NodeCompilerPolicy v7 =
    node_model_v4::policy(&node_model_v4::validate_with_script_as_csv<validation::add_nodes_v4>, true);
}  // namespace policies

struct Version : node_model::NodeModelVersion<Version, 7, policies::v7, node_model_v4::Records<7, Model>> {
    static Room upgrade(v6::Version::Room room);
};

}  // namespace vob::data_science::v7

// Compiled once, in version.cpp.
DATA_SCIENCE_NODE_MODEL_V4_RECORDS(extern, 7, vob::data_science::v6::Model);
DATA_SCIENCE_NODE_MODEL_VERSION(extern, vob::data_science::v7::Version::Room, vob::data_science::v7::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v7::Version, 7, vob::data_science::v7::policies::v7, vob::data_science::node_model_v4::Records<7, vob::data_science::v6::Model>>);
