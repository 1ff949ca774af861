// Entry points of the data-science core used by the Python module, over the versions this build
// accepts. Each is one failing step of a module function; the module puts its prefix in front of
// the error's text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/commit.hpp"
#include "vob/data_science/data_room.hpp"
#include "vob/data_science/commit_compile_context.hpp"
#include "vob/json/json.hpp"

namespace vob::data_science {

using commit::DataScienceCommit;
using data_room::DataScienceDataRoom;
using DataRoomCompileOutput = data_room::BasicDataRoomCompileOutput<BuiltVersions>;
using CommitCompileOutput = commit::BasicCommitCompileOutput<BuiltVersions>;

// The caller's text as one whole JSON document; the error's text is the Debug form of the JSON
// reader's error, Error("<message>", line: L, column: C).
error::Result<DataScienceDataRoom> read_data_room(std::string_view input);
error::Result<DataScienceCommit> read_commit(std::string_view input);

error::Result<DataRoomCompileOutput> compile_data_room(DataScienceDataRoom room);
error::Result<CommitCompileOutput> compile_commit(DataScienceCommit commit, CommitCompileContext context);
error::Result<DataScienceDataRoom> upgrade_data_room_to_latest(DataScienceDataRoom room);
error::VerifyResult<DataScienceDataRoom> verify_data_room(std::string low_level_data_room,
                                                          std::vector<std::string> low_level_commits,
                                                          std::string high_level);
error::VerifyResult<DataScienceCommit> verify_configuration_commit(std::string low_level, std::string high_level,
                                                                   CommitCompileContext context);

// Compact JSON; writing cannot fail.
std::string write_data_room(const DataScienceDataRoom& room);
std::string write_commit(const DataScienceCommit& commit);

namespace detail {

// `input` as one whole JSON document of type T, failing with the Debug form of the reader's error.
template <class T>
error::Result<T> read_whole(std::string_view input) {
    auto read = json::from_text<T>(input);
    if (!read) return error::fail(read.error().debug());
    return std::move(*read);
}

}  // namespace detail

}  // namespace vob::data_science
