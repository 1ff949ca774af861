// Data-science version 15 as the core sees it: compiled as version 16 is, under the version 15
// node compiler policy (table leaves validated by generation 14). The upgrade to version 16
// belongs to version 16.
#pragma once

#include "vob/data_science/v15/records.hpp"
#include "vob/data_science/v15/shared/node_compiler.hpp"
#include "vob/data_science/v9/node_model_version.hpp"

namespace vob::data_science::v15 {

struct Version : v9::NodeModelVersion<Version, 15, shared::policies::v15> {};

}  // namespace vob::data_science::v15
