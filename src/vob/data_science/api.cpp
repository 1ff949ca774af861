// The data-science entry points on rooms; those on commits are in api_commits.cpp, so that each
// file compiles the dispatch over every version for half of the operations.
#include "vob/data_science/api.hpp"

#include <utility>

namespace vob::data_science {

error::Result<DataScienceDataRoom> read_data_room(std::string_view input) {
    return detail::read_whole<DataScienceDataRoom>(input);
}

error::Result<DataRoomCompileOutput> compile_data_room(DataScienceDataRoom room) {
    return data_room::compile(std::move(room));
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

std::string write_data_room(const DataScienceDataRoom& room) { return json::to_text(room); }

}  // namespace vob::data_science
