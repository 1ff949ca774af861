// Entry points of the media-insights family used by the Python module. Each takes JSON text (and,
// for requests and responses, the caller's length-delimited protobuf bytes) and returns JSON
// text, length-delimited protobuf bytes or a list of texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/base/sized_bytes.hpp"
#include "vob/media_insights/data_room.hpp"

namespace vob::media_insights {

namespace data_room {
error::Result<std::string> create_serialized(std::string_view input);
error::Result<std::string> compile_serialized(std::string_view input);
// The same bytes, written where the caller wants them (the module's bytes object).
error::Result<base::SizedBytes> compile_sized(std::string_view input);
error::Result<std::vector<std::string>> get_features_serialized(std::string_view input);
error::Result<std::string> get_requirements_serialized(std::string_view input);
// The upgrade, in the module's three steps: reading (failures in the reader's debug form),
// convert_any_to_latest (data_room.hpp) and writing (cannot fail).
error::Result<MediaInsightsDcr> read_for_upgrade(std::string_view input);
// Reads a MediaInsightsDcr (whole text) and returns its "consumes"; the data-lab compatibility
// check calls it. A reading failure is the reader's display text.
error::Result<feature::ConsumerRequirements> read_consumer_requirements(std::string_view input);
}  // namespace data_room

namespace request {
error::Result<std::string> compile_serialized(std::string_view input, std::string_view user_auth_serialized);
}  // namespace request

namespace response {
error::Result<std::string> decompile_serialized(std::string_view input, std::string_view gcg_response_serialized);
}  // namespace response

}  // namespace vob::media_insights
