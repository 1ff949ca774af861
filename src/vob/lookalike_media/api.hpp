// Entry points of the lookalike-media family used by the Python module: those every media-side
// family gives over its stored rooms and its requests (vob/media/entry_points.hpp), here over the
// rooms of data_room.hpp and the requests of request_kinds.hpp, and the family's own.
#pragma once

#include <string>
#include <string_view>

#include "vob/base/error.hpp"
#include "vob/lookalike_media/data_room.hpp"
#include "vob/lookalike_media/request_kinds.hpp"
#include "vob/media/entry_points.hpp"
#include "vob/models/feature.hpp"

namespace vob::lookalike_media {

// A flat room holds no feature list of its own: get_features answers for it.
using Rooms = media::Rooms<&read, &create, &compile, &write, &get_features>;
using Requests = media::Requests<LookalikeMediaRequestKinds>;

// The names of the datasets a stored room uses and needs, as JSON text.
error::Result<std::string> get_consumed_datasets_serialized(std::string_view input);

// Reads a LookalikeMediaDataRoom (whole text) and returns its requirements: the flags it can use
// (optional) and those a data lab feeding it must offer (required). The data-lab compatibility
// check calls it; a reading failure is the reader's display text.
error::Result<models::feature::Requirements> read_requirements(std::string_view input);

}  // namespace vob::lookalike_media
