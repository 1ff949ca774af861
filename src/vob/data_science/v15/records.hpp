// The rooms, commits and commit compile context of data-science version 15: those of the version 9
// node model under version 15 names (the names appear in the readers' messages). Version 15 has
// the shapes of version 16, and its rooms upgrade to version 16 member for member.
#pragma once

#include "vob/data_science/node_model/commit.hpp"
#include "vob/data_science/node_model/data_room.hpp"

namespace vob::data_science::v15 {
using CommitCompileContextV15 = node_model::commit::CommitCompileContext<15>;
}  // namespace vob::data_science::v15

namespace vob::data_science::v15::commit {
using DataScienceCommitV15 = node_model::commit::DataScienceCommit<15>;
using v15::CommitCompileContextV15;
}  // namespace vob::data_science::v15::commit

namespace vob::data_science::v15::data_room {
using DataScienceDataRoomConfigurationV15 = node_model::data_room::DataScienceDataRoomConfiguration<15>;
using DataScienceDataRoomV15 = node_model::data_room::DataScienceDataRoom<15>;
using InteractiveDataScienceDataRoomV15 = node_model::data_room::InteractiveDataScienceDataRoom<15>;
}  // namespace vob::data_science::v15::data_room
