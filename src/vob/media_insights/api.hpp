// Entry points of the media-insights core used by the Python module. Each takes JSON text (and,
// for requests and responses, the caller's length-delimited protobuf bytes) and returns JSON
// text, length-delimited protobuf bytes or a list of texts.
//
// Media-insights rooms are not built yet: every operation fails with a message saying so.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vob/base/error.hpp"

namespace vob::media_insights {

namespace data_room {
error::Result<std::string> create_serialized(std::string_view input);
error::Result<std::string> compile_serialized(std::string_view input);
error::Result<std::vector<std::string>> get_features_serialized(std::string_view input);
error::Result<std::string> get_requirements_serialized(std::string_view input);
// Reads a MediaInsightsDcr, converts it to the latest compute version and writes it back.
error::Result<std::string> upgrade_to_latest_serialized(std::string_view input);
}  // namespace data_room

namespace request {
error::Result<std::string> compile_serialized(std::string_view input, std::string_view user_auth_serialized);
}  // namespace request

namespace response {
error::Result<std::string> decompile_serialized(std::string_view input, std::string_view gcg_response_serialized);
}  // namespace response

}  // namespace vob::media_insights
