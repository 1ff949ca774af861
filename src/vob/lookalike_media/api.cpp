/*
 * Text-in entry points for stored lookalike-media rooms. Each reads a room from whole text with
 * read, returns a reading failure unchanged, then answers from the parsed room. The explicit
 * instantiation below compiles the shared room entry points for this family's read, create,
 * compile, write and get_features.
 */
#include "vob/lookalike_media/api.hpp"

#include <utility>

#include "vob/media/room_entry_points.hpp"

namespace vob::lookalike_media {

error::Result<std::string> get_consumed_datasets_serialized(std::string_view input) {
    auto room = read(input);
    if (!room) return std::unexpected(std::move(room.error()));
    auto consumed = get_consumed_datasets(*room);
    if (!consumed) return std::unexpected(std::move(consumed.error()));
    // A failure of get_consumed_datasets is passed on before any JSON is written.
    return json::to_text(*consumed);
}

error::Result<models::feature::Requirements> read_requirements(std::string_view input) {
    auto room = read(input);
    if (!room) return std::unexpected(std::move(room.error()));
    return get_requirements(*room);
}

}  // namespace vob::lookalike_media

// The entry points over the family's rooms (vob/media/entry_points.hpp), compiled here.
template struct vob::media::Rooms<&vob::lookalike_media::read, &vob::lookalike_media::create,
                                  &vob::lookalike_media::compile, &vob::lookalike_media::write,
                                  &vob::lookalike_media::get_features>;
