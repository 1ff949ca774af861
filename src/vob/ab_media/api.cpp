#include "vob/ab_media/api.hpp"

namespace vob::ab_media {
namespace {
constexpr const char* rooms_not_built = "RA-vazev rooms are not built yet";
constexpr const char* audiences_not_built = "RA-vazev audiences are not built yet";
}  // namespace

namespace data_room {
error::Result<std::string> create_serialized(std::string_view) { return error::fail(rooms_not_built); }
error::Result<std::string> compile_serialized(std::string_view) { return error::fail(rooms_not_built); }
error::Result<std::vector<std::string>> get_features_serialized(std::string_view) {
    return error::fail(rooms_not_built);
}
error::Result<std::string> get_requirements_serialized(std::string_view) { return error::fail(rooms_not_built); }
error::Result<std::string> upgrade_to_latest_serialized(std::string_view) { return error::fail(rooms_not_built); }
}  // namespace data_room

namespace request {
error::Result<std::string> compile_serialized(std::string_view, std::string_view) {
    return error::fail(rooms_not_built);
}
}  // namespace request

namespace response {
error::Result<std::string> decompile_serialized(std::string_view, std::string_view) {
    return error::fail(rooms_not_built);
}
}  // namespace response

namespace audience {
error::Result<std::string> get_parameter_payloads(std::string_view, std::span<const std::string>) {
    return error::fail(audiences_not_built);
}
error::Result<bool> does_audience_depend_on_lookalike_audience(std::string_view, std::span<const std::string>) {
    return error::fail(audiences_not_built);
}
error::Result<std::vector<std::string>> get_audience_dependencies(std::string_view, std::span<const std::string>) {
    return error::fail(audiences_not_built);
}
}  // namespace audience

}  // namespace vob::ab_media
