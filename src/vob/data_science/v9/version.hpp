// Data-science version 9 as the core sees it: its rooms and commits and their compile. The
// upgrade to version 10 belongs to version 10.
#pragma once

#include "vob/data_science/node_model/version.hpp"

namespace vob::data_science::v9 {

struct Version : node_model::NodeModelVersion<Version, 9, node_model::policies::v9> {};

}  // namespace vob::data_science::v9

// Compiled once, in version.cpp.
DATA_SCIENCE_NODE_MODEL_VERSION(extern, vob::data_science::v9::Version::Room, vob::data_science::v9::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v9::Version, 9, vob::data_science::node_model::policies::v9>);
