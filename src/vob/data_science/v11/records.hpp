// The rooms, commits and commit compile context of data-science version 11: those of the version 9
// node model under version 11 names (the names appear in the readers' messages).
#pragma once

#include "vob/data_science/node_model/commit.hpp"
#include "vob/data_science/node_model/data_room.hpp"

namespace vob::data_science::v11::commit {
using CommitCompileContextV11 = node_model::commit::CommitCompileContext<11>;
using DataScienceCommitV11 = node_model::commit::DataScienceCommit<11>;
}  // namespace vob::data_science::v11::commit

namespace vob::data_science::v11::data_room {
using DataScienceDataRoomConfigurationV11 = node_model::data_room::DataScienceDataRoomConfiguration<11>;
using DataScienceDataRoomV11 = node_model::data_room::DataScienceDataRoom<11>;
using InteractiveDataScienceDataRoomV11 = node_model::data_room::InteractiveDataScienceDataRoom<11>;
}  // namespace vob::data_science::v11::data_room
