// Data-science version 10 as the core sees it: rooms and commits of the version 9 node model,
// compiled exactly as version 9 compiles them, and the upgrade of a version 9 room (the same
// values under version 10 names). The upgrade to version 11 belongs to version 11.
#pragma once

#include "vob/data_science/v10/records.hpp"
#include "vob/data_science/node_model/version.hpp"
#include "vob/data_science/v9/version.hpp"

namespace vob::data_science::v10 {

struct Version : node_model::NodeModelVersion<Version, 10, node_model::policies::v9> {
    // Nothing is added, removed or checked.
    static Room upgrade(v9::Version::Room room);
};

}  // namespace vob::data_science::v10

// Compiled once, in version.cpp.
DATA_SCIENCE_NODE_MODEL_RECORDS(extern, 10);
DATA_SCIENCE_NODE_MODEL_VERSION(extern, vob::data_science::v10::Version::Room, vob::data_science::v10::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v10::Version, 10, vob::data_science::node_model::policies::v9>);
