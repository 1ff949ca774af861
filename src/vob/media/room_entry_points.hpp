// The code of the room entry points (entry_points.hpp). Only the source file that compiles a
// family's instance includes it, its api.cpp:
//
//     template struct vob::media::Rooms<&vob::media_insights::read, ...>;
//
// so that no other file compiles them again.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vob/json/json.hpp"
#include "vob/media/entry_points.hpp"

namespace vob::media {

namespace detail {

// The compiled room of a stored room; the stored room is released before the caller encodes it.
template <auto read_room, auto compile_room>
auto compile_stored(std::string_view input) -> decltype(compile_room(*read_room(input))) {
    // A failed read is passed on unchanged as the compiled result's error, so the compile result's
    // error type must accept the reader's error.
    auto room = read_room(input);
    if (!room) return std::unexpected(std::move(room.error()));
    return compile_room(*room);
}

}  // namespace detail

template <auto read_room, auto create_room, auto compile_room, auto write_room, auto room_features>
auto Rooms<read_room, create_room, compile_room, write_room, room_features>::create_serialized(std::string_view input)
    -> error::Result<std::string> {
    // The request text is parsed as Create, and parse errors become a CompileError. Errors from
    // create_room pass through as they are. On success the caller gets the new room in
    // write_room's stored text form, not the request.
    auto request = json::from_text<Create>(input);
    if (!request) return std::unexpected(error::CompileError::from(request.error()));
    auto room = create_room(std::move(*request));
    if (!room) return std::unexpected(std::move(room.error()));
    return write_room(*room);
}

template <auto read_room, auto create_room, auto compile_room, auto write_room, auto room_features>
auto Rooms<read_room, create_room, compile_room, write_room, room_features>::compile_serialized(std::string_view input)
    -> error::Result<std::string> {
    auto compiled = detail::compile_stored<read_room, compile_room>(input);
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    // The encoder is chosen at compile time. A graph::CompiledRoom encodes itself, and any other
    // compiled type goes through the data-room message encoder. Only the branch matching the
    // family's Compiled type is instantiated.
    if constexpr (std::is_same_v<Compiled, graph::CompiledRoom>) {
        return compiled->encode();
    } else {
        return proto::data_room::encode_data_room(*compiled);
    }
}

template <auto read_room, auto create_room, auto compile_room, auto write_room, auto room_features>
auto Rooms<read_room, create_room, compile_room, write_room, room_features>::compile_sized(std::string_view input)
    -> error::Result<base::SizedBytes>
    requires std::same_as<Compiled, graph::CompiledRoom>
{
    auto compiled = detail::compile_stored<read_room, compile_room>(input);
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    // encoding() is called on an rvalue, so an overload for rvalues can hand over the encoded
    // bytes instead of copying them out of a room that is discarded anyway.
    return std::move(*compiled).encoding();
}

template <auto read_room, auto create_room, auto compile_room, auto write_room, auto room_features>
auto Rooms<read_room, create_room, compile_room, write_room, room_features>::get_features_serialized(
    std::string_view input) -> error::Result<std::vector<std::string>> {
    auto room = read_room(input);
    if (!room) return std::unexpected(std::move(room.error()));
    // When room_features is a null pointer, the stored feature list is returned. Otherwise the
    // family's function computes the features from the whole room.
    if constexpr (std::is_null_pointer_v<decltype(room_features)>) {
        return std::move(room->inner().features);
    } else {
        return room_features(*room);
    }
}

template <auto read_room, auto create_room, auto compile_room, auto write_room, auto room_features>
auto Rooms<read_room, create_room, compile_room, write_room, room_features>::read_consumer_requirements(
    std::string_view input) -> error::Result<models::feature::ConsumerRequirements>
    requires HasConsumerRequirements<Room>
{
    auto room = read_room(input);
    if (!room) return std::unexpected(std::move(room.error()));
    // The requirements are moved out of the local room, which is discarded on return.
    return std::move(room->inner().consumes);
}

template <auto read_room, auto create_room, auto compile_room, auto write_room, auto room_features>
auto Rooms<read_room, create_room, compile_room, write_room, room_features>::get_requirements_serialized(
    std::string_view input) -> error::Result<std::string>
    requires HasConsumerRequirements<Room>
{
    // This reuses read_consumer_requirements, so both entry points read and fail the same way;
    // only the JSON re-encoding is added.
    auto consumes = read_consumer_requirements(input);
    if (!consumes) return std::unexpected(std::move(consumes.error()));
    return json::to_text(*consumes);
}

template <auto read_room, auto create_room, auto compile_room, auto write_room, auto room_features>
auto Rooms<read_room, create_room, compile_room, write_room, room_features>::read_for_upgrade(std::string_view input)
    -> error::Result<Room> {
    // The room is parsed directly as JSON rather than through read_room. A failure becomes
    // error::fail with the reader's debug text, not a CompileError as in create_serialized.
    auto room = json::from_text<Room>(input);
    if (!room) return error::fail(room.error().debug());
    return std::move(*room);
}

}  // namespace vob::media
