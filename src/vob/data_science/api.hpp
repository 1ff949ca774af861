// Entry points of the data-science core used by the Python module.
//
// Data-science rooms are not built yet: every operation below fails with a message saying so.
// `CommitCompileContext` is a placeholder with no content, standing in for the per-version
// compile state; the module only copies it and hands it back.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vob/base/error.hpp"

namespace vob::data_science {

namespace shared {

// The state that compiling a room or commit hands to the compilation of the next commit.
struct CommitCompileContext {
    friend bool operator==(const CommitCompileContext&, const CommitCompileContext&) = default;
};

}  // namespace shared

// A compiled data room: the DataRoom and its ConfigurationCommits, each length-delimited, the
// room written back as compact JSON, and the context for compiling the next commit.
struct DataRoomCompileOutput {
    std::string data_room;
    std::vector<std::string> commits;
    std::string high_level;
    shared::CommitCompileContext commit_context;
};

// A compiled commit: the ConfigurationCommit length-delimited, the commit written back as
// compact JSON, and the context for compiling the commit after it.
struct CommitCompileOutput {
    std::string commit;
    std::string high_level;
    shared::CommitCompileContext commit_context;
};

// Each takes the JSON text of a room or commit as the caller gave it.
error::Result<DataRoomCompileOutput> compile_data_room(std::string_view input);
error::Result<CommitCompileOutput> compile_commit(std::string_view input, shared::CommitCompileContext context);
error::Result<std::string> upgrade_data_room_to_latest(std::string_view input);

// Each returns the verified room or commit as compact JSON.
error::VerifyResult<std::string> verify_data_room(std::string_view low_level_data_room,
                                                  std::span<const std::string> low_level_commits,
                                                  std::string_view high_level);
error::VerifyResult<std::string> verify_configuration_commit(std::string_view low_level, std::string_view high_level,
                                                             shared::CommitCompileContext context);

}  // namespace vob::data_science
