// Data-science version 15 as the core sees it: compiled as version 16 is, under the version 15
// node compiler policy (table leaves validated by generation 14), and the upgrade of a version 14
// room (the same values under version 15 names). The upgrade to version 16 belongs to version 16.
#pragma once

#include "vob/data_science/v14/version.hpp"
#include "vob/data_science/v15/records.hpp"
#include "vob/data_science/v15/node_compiler.hpp"
#include "vob/data_science/node_model/version.hpp"

namespace vob::data_science::v15 {

struct Version : node_model::NodeModelVersionAfter<Version, 15, policies::v15, v14::Version> {};

}  // namespace vob::data_science::v15

// Compiled once, in version.cpp.
DATA_SCIENCE_NODE_MODEL_RECORDS(extern, 15);
DATA_SCIENCE_NODE_MODEL_VERSION(extern, vob::data_science::v15::Version::Room, vob::data_science::v15::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v15::Version, 15, vob::data_science::v15::policies::v15>);
DATA_SCIENCE_NODE_MODEL_RENAMING_UPGRADE(extern, 15);
