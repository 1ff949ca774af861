// Entry points of the lookalike-media core used by the Python module. Each takes JSON text (and,
// for requests and responses, the caller's length-delimited protobuf bytes) and returns JSON
// text, length-delimited protobuf bytes or a list of texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/base/sized_bytes.hpp"
#include "vob/models/feature.hpp"

namespace vob::lookalike_media {

error::Result<std::string> create_lookalike_media_data_room_serialized(std::string_view input);
error::Result<std::string> compile_lookalike_media_data_room_serialized(std::string_view input);
// The same bytes, written where the caller wants them (the module's bytes object).
error::Result<base::SizedBytes> compile_lookalike_media_data_room_sized(std::string_view input);
error::Result<std::vector<std::string>> get_lookalike_media_data_room_features_serialized(std::string_view input);
error::Result<std::string> get_lookalike_media_data_room_consumed_datasets_serialized(std::string_view input);
error::Result<std::string> compile_lookalike_media_request_serialized(std::string_view input,
                                                                      std::string_view user_auth_serialized);
error::Result<std::string> decompile_lookalike_media_response_serialized(std::string_view input,
                                                                         std::string_view gcg_response_serialized);

// Reads a LookalikeMediaDataRoom (whole text) and returns its requirements: the flags it can use
// (optional) and those a data lab feeding it must offer (required). The data-lab compatibility
// check calls it; a reading failure is the reader's display text.
error::Result<feature::Requirements> read_requirements(std::string_view input);

}  // namespace vob::lookalike_media
