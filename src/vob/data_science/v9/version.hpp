// Data-science version 9 as the core sees it: its rooms and commits and their compile, and the
// upgrade of a version 8 room (every node, of the configuration and of each commit, into the
// version 9 node model; "enableForceSparkValidation" false). The upgrade to version 10 belongs to
// version 10.
#pragma once

#include <utility>

#include "vob/data_science/node_model/version.hpp"
#include "vob/data_science/v8/version.hpp"

namespace vob::data_science::v9 {

struct Version : node_model::NodeModelVersion<Version, 9, node_model::policies::v9> {
    static Room upgrade(v8::Version::Room room);
};

}  // namespace vob::data_science::v9

// Compiled once, in version.cpp.
DATA_SCIENCE_NODE_MODEL_RECORDS(extern, 9);
DATA_SCIENCE_NODE_MODEL_VERSION(extern, vob::data_science::v9::Version::Room, vob::data_science::v9::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v9::Version, 9, vob::data_science::node_model::policies::v9>);
