#include "vob/data_science/api.hpp"

namespace vob::data_science {
namespace {

constexpr const char* not_built = "data-science rooms are not built yet";

std::unexpected<error::VerificationError> not_verified() {
    return std::unexpected(error::VerificationError::message(not_built));
}

}  // namespace

error::Result<DataRoomCompileOutput> compile_data_room(std::string_view) { return error::fail(not_built); }

error::Result<CommitCompileOutput> compile_commit(std::string_view, shared::CommitCompileContext) {
    return error::fail(not_built);
}

error::Result<std::string> upgrade_data_room_to_latest(std::string_view) { return error::fail(not_built); }

error::VerifyResult<std::string> verify_data_room(std::string_view, std::span<const std::string>, std::string_view) {
    return not_verified();
}

error::VerifyResult<std::string> verify_configuration_commit(std::string_view, std::string_view,
                                                             shared::CommitCompileContext) {
    return not_verified();
}

}  // namespace vob::data_science
