/*
 * Implements the audience entry points by chaining the audience model's steps and passing any
 * error on unchanged. It also explicitly instantiates the Rooms entry points over the family's
 * read, create, compile and write, so they are compiled in this unit.
 */
#include "vob/ab_media/api.hpp"

#include <utility>

#include "vob/ab_media/audience/payloads.hpp"
#include "vob/media/room_entry_points.hpp"

namespace vob::ab_media::audience {

error::Result<std::string> get_parameter_payloads_serialized(std::string_view target_ref,
                                                             std::span<const Audience> audiences) {
    auto payloads = get_parameter_payloads(target_ref, audiences);
    if (!payloads) return std::unexpected(std::move(payloads.error()));
    return write_parameter_payloads(*payloads);
}

error::Result<std::vector<std::string>> get_audience_dependency_ids(std::string_view target_ref,
                                                                    std::span<const Audience> audiences) {
    // The empty stop list means every reachable audience is both reported and followed.
    return get_audience_dependencies(target_ref, audiences, {});
}

}  // namespace vob::ab_media::audience

// The entry points over the family's rooms (vob/media/entry_points.hpp), compiled here.
template struct vob::media::Rooms<&vob::ab_media::read, &vob::ab_media::create, &vob::ab_media::compile,
                                  &vob::ab_media::write>;
