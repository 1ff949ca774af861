// The rooms, commits and commit compile context of data-science version 12: those of the version 9
// node model under version 12 names (the names appear in the readers' messages).
#pragma once

#include "vob/data_science/node_model/commit.hpp"
#include "vob/data_science/node_model/data_room.hpp"

namespace vob::data_science::v12::commit {
using CommitCompileContextV12 = node_model::commit::CommitCompileContext<12>;
using DataScienceCommitV12 = node_model::commit::DataScienceCommit<12>;
}  // namespace vob::data_science::v12::commit

namespace vob::data_science::v12::data_room {
using DataScienceDataRoomConfigurationV12 = node_model::data_room::DataScienceDataRoomConfiguration<12>;
using DataScienceDataRoomV12 = node_model::data_room::DataScienceDataRoom<12>;
using InteractiveDataScienceDataRoomV12 = node_model::data_room::InteractiveDataScienceDataRoom<12>;
}  // namespace vob::data_science::v12::data_room
