#include "vob/data_science/api.hpp"

#include <utility>

namespace vob::data_science {
namespace {

template <class T>
error::Result<T> read_whole(std::string_view input) {
    auto read = json::from_text<T>(input);
    if (!read) return error::fail(read.error().debug());
    return std::move(*read);
}

}  // namespace

error::Result<DataScienceDataRoom> read_data_room(std::string_view input) {
    return read_whole<DataScienceDataRoom>(input);
}

error::Result<DataScienceCommit> read_commit(std::string_view input) { return read_whole<DataScienceCommit>(input); }

error::Result<DataRoomCompileOutput> compile_data_room(DataScienceDataRoom room) {
    return data_room::compile(std::move(room));
}

error::Result<CommitCompileOutput> compile_commit(DataScienceCommit commit, CommitCompileContext context) {
    return commit::compile(std::move(commit), std::move(context));
}

error::Result<DataScienceDataRoom> upgrade_data_room_to_latest(DataScienceDataRoom room) {
    return data_room::upgrade_to_latest(std::move(room));
}

error::VerifyResult<DataScienceDataRoom> verify_data_room(std::string low_level_data_room,
                                                          std::vector<std::string> low_level_commits,
                                                          std::string high_level) {
    return data_room::verify<BuiltVersions>(std::move(low_level_data_room), std::move(low_level_commits),
                                            std::move(high_level));
}

error::VerifyResult<DataScienceCommit> verify_configuration_commit(std::string low_level, std::string high_level,
                                                                   CommitCompileContext context) {
    return commit::verify(std::move(low_level), std::move(high_level), std::move(context));
}

std::string write_data_room(const DataScienceDataRoom& room) { return json::to_text(room); }

std::string write_commit(const DataScienceCommit& commit) { return json::to_text(commit); }

}  // namespace vob::data_science
