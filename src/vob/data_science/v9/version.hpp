// Data-science version 9 as the core sees it: its rooms and commits, their compile, and the
// upgrade of a room to version 10 (the same values under version 10 names).
#pragma once

#include <utility>

#include "vob/data_science/v10/records.hpp"
#include "vob/data_science/v9/node_model_version.hpp"

namespace vob::data_science::v9 {

struct Version : NodeModelVersion<Version, 9, shared::policies::v9> {
    // Nothing is added, removed or checked.
    static v10::data_room::DataScienceDataRoomV10 upgrade(Room room) {
        return data_room::convert_room<10>(std::move(room));
    }
};

}  // namespace vob::data_science::v9
