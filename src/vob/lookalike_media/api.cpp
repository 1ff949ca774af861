#include "vob/lookalike_media/api.hpp"

#include <utility>

#include "vob/lookalike_media/data_room.hpp"
#include "vob/lookalike_media/request.hpp"
#include "vob/media/entry_points.hpp"

namespace vob::lookalike_media {

// The family's rooms as the shared entry points reach them.
using Rooms = media::entry::Rooms<&read, &create, &compile_lookalike_media_data_room, &write>;

error::Result<std::string> create_lookalike_media_data_room_serialized(std::string_view input) {
    return media::entry::create_serialized<Rooms>(input);
}

error::Result<std::string> compile_lookalike_media_data_room_serialized(std::string_view input) {
    return media::entry::compile_serialized<Rooms>(input);
}

error::Result<base::SizedBytes> compile_lookalike_media_data_room_sized(std::string_view input) {
    return media::entry::compile_sized<Rooms>(input);
}

error::Result<std::vector<std::string>> get_lookalike_media_data_room_features_serialized(std::string_view input) {
    auto room = read(input);
    if (!room) return std::unexpected(std::move(room.error()));
    return get_features(*room);
}

error::Result<std::string> get_lookalike_media_data_room_consumed_datasets_serialized(std::string_view input) {
    auto room = read(input);
    if (!room) return std::unexpected(std::move(room.error()));
    auto consumed = get_consumed_datasets(*room);
    if (!consumed) return std::unexpected(std::move(consumed.error()));
    return json::to_text(*consumed);
}

error::Result<std::string> compile_lookalike_media_request_serialized(std::string_view input,
                                                                      std::string_view user_auth_serialized) {
    return compile_request(input, user_auth_serialized);
}

error::Result<std::string> decompile_lookalike_media_response_serialized(std::string_view input,
                                                                         std::string_view gcg_response_serialized) {
    return decompile_response(input, gcg_response_serialized);
}

error::Result<feature::Requirements> read_requirements(std::string_view input) {
    auto room = read(input);
    if (!room) return std::unexpected(std::move(room.error()));
    return get_requirements(*room);
}

}  // namespace vob::lookalike_media
