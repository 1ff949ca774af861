// Data-science version 10 as the core sees it: rooms and commits of the version 9 node model,
// compiled exactly as version 9 compiles them. The upgrade to version 11 belongs to version 11.
#pragma once

#include "vob/data_science/v10/records.hpp"
#include "vob/data_science/v9/node_model_version.hpp"

namespace vob::data_science::v10 {

struct Version : v9::NodeModelVersion<Version, 10, v9::shared::policies::v9> {};

}  // namespace vob::data_science::v10
