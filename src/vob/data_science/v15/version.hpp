// Data-science version 15 as the core sees it: compiled as version 16 is, under the version 15
// node compiler policy (table leaves validated by generation 14), and upgraded to version 16
// member for member.
#pragma once

#include <utility>

#include "vob/data_science/v15/records.hpp"
#include "vob/data_science/v15/shared/node_compiler.hpp"
#include "vob/data_science/v16/records.hpp"
#include "vob/data_science/v9/node_model_version.hpp"

namespace vob::data_science::v15 {

struct Version : v9::NodeModelVersion<Version, 15, shared::policies::v15> {
    // Nothing is added, removed, checked or decoded; the commits keep their order.
    static v16::data_room::DataScienceDataRoomV16 upgrade(Room room) {
        return v9::data_room::convert_room<16>(std::move(room));
    }
};

}  // namespace vob::data_science::v15
