// Data-science version 16, the latest, as the core sees it: rooms and commits of the version 9
// node model compiled under the version 16 node compiler policy (v16/node_compiler.hpp),
// and the upgrade of a version 15 room, member for member.
#pragma once

#include "vob/data_science/v15/version.hpp"
#include "vob/data_science/v16/records.hpp"
#include "vob/data_science/v16/node_compiler.hpp"
#include "vob/data_science/node_model/version.hpp"

namespace vob::data_science::v16 {

struct Version : node_model::NodeModelVersion<Version, 16, policies::v16> {
    // Nothing is added, removed, checked or decoded; the commits keep their order.
    static Room upgrade(v15::Version::Room room);
};

}  // namespace vob::data_science::v16

// Compiled once, in version.cpp.
DATA_SCIENCE_NODE_MODEL_RECORDS(extern, 16);
DATA_SCIENCE_NODE_MODEL_VERSION(extern, vob::data_science::v16::Version::Room, vob::data_science::v16::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v16::Version, 16, vob::data_science::v16::policies::v16>);
