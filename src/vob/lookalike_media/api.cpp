#include "vob/lookalike_media/api.hpp"

namespace vob::lookalike_media::compiler {
namespace {
constexpr const char* not_built = "lookalike-media rooms are not built yet";
}  // namespace

error::Result<std::string> create_lookalike_media_data_room_serialized(std::string_view) {
    return error::fail(not_built);
}
error::Result<std::string> compile_lookalike_media_data_room_serialized(std::string_view) {
    return error::fail(not_built);
}
error::Result<std::vector<std::string>> get_lookalike_media_data_room_features_serialized(std::string_view) {
    return error::fail(not_built);
}
error::Result<std::string> get_lookalike_media_data_room_consumed_datasets_serialized(std::string_view) {
    return error::fail(not_built);
}
error::Result<std::string> compile_lookalike_media_request_serialized(std::string_view, std::string_view) {
    return error::fail(not_built);
}
error::Result<std::string> decompile_lookalike_media_response_serialized(std::string_view, std::string_view) {
    return error::fail(not_built);
}

error::Result<feature::Requirements> read_requirements(std::string_view) { return error::fail(not_built); }

}  // namespace vob::lookalike_media::compiler
