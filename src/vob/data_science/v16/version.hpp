// Data-science version 16, the latest, as the core sees it: rooms and commits of the version 9
// node model compiled under the version 16 node compiler policy (v16/shared/node_compiler.hpp).
#pragma once

#include "vob/data_science/v16/records.hpp"
#include "vob/data_science/v16/shared/node_compiler.hpp"
#include "vob/data_science/v9/node_model_version.hpp"

namespace vob::data_science::v16 {

struct Version : v9::NodeModelVersion<Version, 16, shared::policies::v16> {};

}  // namespace vob::data_science::v16
