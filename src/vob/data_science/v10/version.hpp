// Data-science version 10 as the core sees it: rooms and commits of the version 9 node model,
// compiled exactly as version 9 compiles them, and the upgrade of a version 9 room (the same
// values under version 10 names). The upgrade to version 11 belongs to version 11.
#pragma once

#include <utility>

#include "vob/data_science/v10/records.hpp"
#include "vob/data_science/v9/node_model_version.hpp"
#include "vob/data_science/v9/version.hpp"

namespace vob::data_science::v10 {

struct Version : v9::NodeModelVersion<Version, 10, v9::shared::policies::v9> {
    // Nothing is added, removed or checked.
    static Room upgrade(v9::Version::Room room) { return v9::data_room::convert_room<10>(std::move(room)); }
};

}  // namespace vob::data_science::v10
