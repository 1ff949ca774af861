// The rooms, commits and commit compile context of data-science version 16: those of the version 9
// node model under version 16 names (the names appear in the readers' messages). Nodes are
// version 9 nodes and commits have the version 9 commit kind.
#pragma once

#include "vob/data_science/v9/commit/commit.hpp"
#include "vob/data_science/v9/data_room/data_room.hpp"

namespace vob::data_science::v16::shared {
using CommitCompileContextV16 = v9::commit::CommitCompileContext<16>;
}  // namespace vob::data_science::v16::shared

namespace vob::data_science::v16::commit {
using DataScienceCommitV16 = v9::commit::DataScienceCommit<16>;
using shared::CommitCompileContextV16;
}  // namespace vob::data_science::v16::commit

namespace vob::data_science::v16::data_room {
using DataScienceDataRoomConfigurationV16 = v9::data_room::DataScienceDataRoomConfiguration<16>;
using DataScienceDataRoomV16 = v9::data_room::DataScienceDataRoom<16>;
using InteractiveDataScienceDataRoomV16 = v9::data_room::InteractiveDataScienceDataRoom<16>;
}  // namespace vob::data_science::v16::data_room
