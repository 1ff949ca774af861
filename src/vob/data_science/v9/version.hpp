// Data-science version 9 as the core sees it: its rooms and commits and their compile. The
// upgrade to version 10 belongs to version 10.
#pragma once

#include "vob/data_science/v9/node_model_version.hpp"

namespace vob::data_science::v9 {

struct Version : NodeModelVersion<Version, 9, shared::policies::v9> {};

}  // namespace vob::data_science::v9
