// The rooms, commits and commit compile context of data-science version 13: those of the version 9
// node model under version 13 names (the names appear in the readers' messages).
#pragma once

#include "vob/data_science/node_model/commit.hpp"
#include "vob/data_science/node_model/data_room.hpp"

namespace vob::data_science::v13::commit {
using CommitCompileContextV13 = node_model::commit::CommitCompileContext<13>;
using DataScienceCommitV13 = node_model::commit::DataScienceCommit<13>;
}  // namespace vob::data_science::v13::commit

namespace vob::data_science::v13::data_room {
using DataScienceDataRoomConfigurationV13 = node_model::data_room::DataScienceDataRoomConfiguration<13>;
using DataScienceDataRoomV13 = node_model::data_room::DataScienceDataRoom<13>;
using InteractiveDataScienceDataRoomV13 = node_model::data_room::InteractiveDataScienceDataRoom<13>;
}  // namespace vob::data_science::v13::data_room
