// The rooms, commits and commit compile context of data-science version 14: those of the version 9
// node model under version 14 names (the names appear in the readers' messages).
#pragma once

#include "vob/data_science/node_model/commit.hpp"
#include "vob/data_science/node_model/data_room.hpp"

namespace vob::data_science::v14::commit {
using CommitCompileContextV14 = node_model::commit::CommitCompileContext<14>;
using DataScienceCommitV14 = node_model::commit::DataScienceCommit<14>;
}  // namespace vob::data_science::v14::commit

namespace vob::data_science::v14::data_room {
using DataScienceDataRoomConfigurationV14 = node_model::data_room::DataScienceDataRoomConfiguration<14>;
using DataScienceDataRoomV14 = node_model::data_room::DataScienceDataRoom<14>;
using InteractiveDataScienceDataRoomV14 = node_model::data_room::InteractiveDataScienceDataRoom<14>;
}  // namespace vob::data_science::v14::data_room
