// Entry points of the RA-vazev family used by the Python module: those every media-side family
// gives over its stored rooms and its requests (vob/media/entry_points.hpp), here over the rooms
// of data_room.hpp and the requests of request_kinds.hpp, and those of its audience model, which
// take the target audience's id and the audiences read from the caller's texts. The upgrade is
// three steps: Rooms::read_for_upgrade, convert_any_to_latest and write (data_room.hpp).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vob/ab_media/audience/audience.hpp"
#include "vob/ab_media/audience/graph.hpp"
#include "vob/ab_media/data_room.hpp"
#include "vob/ab_media/request_kinds.hpp"
#include "vob/base/error.hpp"
#include "vob/media/entry_points.hpp"

namespace vob::ab_media {

using Rooms = media::Rooms<&read, &create, &compile, &write>;
using Requests = media::Requests<AbMediaRequestKinds>;

namespace audience {
// read_audiences (audience.hpp) turns the texts into audiences first; then:

// The parameter payloads of a request about the target, as compact JSON.
error::Result<std::string> get_parameter_payloads_serialized(std::string_view target_ref,
                                                             std::span<const Audience> audiences);
// The ids of the audiences that the target depends on (nothing stops the walk), in list order.
error::Result<std::vector<std::string>> get_audience_dependency_ids(std::string_view target_ref,
                                                                    std::span<const Audience> audiences);
// does_audience_depend_on_lookalike_audience: graph.hpp.
}  // namespace audience

}  // namespace vob::ab_media
