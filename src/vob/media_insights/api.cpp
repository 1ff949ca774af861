#include "vob/media_insights/api.hpp"

namespace vob::media_insights {
namespace {
constexpr const char* not_built = "media-insights rooms are not built yet";
}  // namespace

namespace data_room {
error::Result<std::string> create_serialized(std::string_view) { return error::fail(not_built); }
error::Result<std::string> compile_serialized(std::string_view) { return error::fail(not_built); }
error::Result<std::vector<std::string>> get_features_serialized(std::string_view) { return error::fail(not_built); }
error::Result<std::string> get_requirements_serialized(std::string_view) { return error::fail(not_built); }
error::Result<std::string> upgrade_to_latest_serialized(std::string_view) { return error::fail(not_built); }
}  // namespace data_room

namespace request {
error::Result<std::string> compile_serialized(std::string_view, std::string_view) { return error::fail(not_built); }
}  // namespace request

namespace response {
error::Result<std::string> decompile_serialized(std::string_view, std::string_view) { return error::fail(not_built); }
}  // namespace response

}  // namespace vob::media_insights
