// The rooms and commits of data-science version 10: those of version 9 under version 10 names.
// Nodes are version 9 nodes and commits have the version 9 commit kind.
#pragma once

#include "vob/data_science/node_model/commit.hpp"
#include "vob/data_science/node_model/data_room.hpp"

namespace vob::data_science::v10::commit {
using CommitCompileContextV10 = node_model::commit::CommitCompileContext<10>;
using DataScienceCommitV10 = node_model::commit::DataScienceCommit<10>;
}  // namespace vob::data_science::v10::commit

namespace vob::data_science::v10::data_room {
using DataScienceDataRoomConfigurationV10 = node_model::data_room::DataScienceDataRoomConfiguration<10>;
using DataScienceDataRoomV10 = node_model::data_room::DataScienceDataRoom<10>;
using InteractiveDataScienceDataRoomV10 = node_model::data_room::InteractiveDataScienceDataRoom<10>;
}  // namespace vob::data_science::v10::data_room
