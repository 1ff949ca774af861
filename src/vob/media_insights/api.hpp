// Entry points of the media-insights family used by the Python module: those every media-side
// family gives over its stored rooms and its requests (vob/media/entry_points.hpp), here over the
// rooms of data_room.hpp and the requests of request_kinds.hpp. The upgrade is three steps:
// Rooms::read_for_upgrade, convert_any_to_latest and write (data_room.hpp).
#pragma once

#include "vob/media/entry_points.hpp"
#include "vob/media_insights/data_room.hpp"
#include "vob/media_insights/request_kinds.hpp"

namespace vob::media_insights {

using Rooms = media::Rooms<&read, &create, &compile, &write>;
using Requests = media::Requests<MediaInsightsRequestKinds>;

}  // namespace vob::media_insights
