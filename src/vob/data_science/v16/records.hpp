// The rooms, commits and commit compile context of data-science version 16: those of the version 9
// node model under version 16 names (the names appear in the readers' messages). Nodes are
// version 9 nodes and commits have the version 9 commit kind.
#pragma once

#include "vob/data_science/node_model/commit.hpp"
#include "vob/data_science/node_model/data_room.hpp"

namespace vob::data_science::v16 {
using CommitCompileContextV16 = node_model::commit::CommitCompileContext<16>;
}  // namespace vob::data_science::v16

namespace vob::data_science::v16::commit {
using DataScienceCommitV16 = node_model::commit::DataScienceCommit<16>;
using v16::CommitCompileContextV16;
}  // namespace vob::data_science::v16::commit

namespace vob::data_science::v16::data_room {
using DataScienceDataRoomConfigurationV16 = node_model::data_room::DataScienceDataRoomConfiguration<16>;
using DataScienceDataRoomV16 = node_model::data_room::DataScienceDataRoom<16>;
using InteractiveDataScienceDataRoomV16 = node_model::data_room::InteractiveDataScienceDataRoom<16>;
}  // namespace vob::data_science::v16::data_room
