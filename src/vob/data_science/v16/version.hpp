// Data-science version 16, the latest, as the core sees it: rooms and commits of the version 9
// node model compiled under the version 16 node compiler policy (v16/shared/node_compiler.hpp),
// and the upgrade of a version 15 room, member for member.
#pragma once

#include <utility>

#include "vob/data_science/v15/version.hpp"
#include "vob/data_science/v16/records.hpp"
#include "vob/data_science/v16/shared/node_compiler.hpp"
#include "vob/data_science/v9/node_model_version.hpp"

namespace vob::data_science::v16 {

struct Version : v9::NodeModelVersion<Version, 16, shared::policies::v16> {
    // Nothing is added, removed, checked or decoded; the commits keep their order.
    static Room upgrade(v15::Version::Room room) { return v9::data_room::convert_room<16>(std::move(room)); }
};

}  // namespace vob::data_science::v16
