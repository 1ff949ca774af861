// The room entry points that the media families (media insights, lookalike media, RA-vazev, data
// labs) give the Python module, written once over a family's rooms: Rooms<read, create, compile,
// write> names the family's functions
//
//   error::Result<Room> read(std::string_view text);
//   error::Result<Room> create(Create request);
//   error::Result<proto::data_room::DataRoom> compile(const Room& room);  (or a media::graph::CompiledRoom)
//   std::string write(const Room& room);
//
// The operations on a room's parts (features, consumer requirements) need a Room whose inner()
// holds them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/base/sized_bytes.hpp"
#include "vob/json/json.hpp"
#include "vob/models/consumer_requirements.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::media::entry {

template <class Function>
struct ParameterOf;
template <class Result, class Parameter>
struct ParameterOf<Result (*)(Parameter)> {
    using type = Parameter;
};

template <auto read_room, auto create_room, auto compile_room, auto write_room>
struct Rooms {
    using Create = typename ParameterOf<decltype(create_room)>::type;
    using Room = typename decltype(read_room(std::string_view{}))::value_type;
    static error::Result<Room> read(std::string_view text) { return read_room(text); }
    static error::Result<Room> create(Create request) { return create_room(std::move(request)); }
    static auto compile(const Room& room) { return compile_room(room); }
    static std::string write(const Room& room) { return write_room(room); }
};

// The stored room of a creation request (a reading failure is the reader's display text).
template <class Rooms>
error::Result<std::string> create_serialized(std::string_view input) {
    auto request = json::from_text<typename Rooms::Create>(input);
    if (!request) return std::unexpected(error::CompileError::from(request.error()));
    auto room = Rooms::create(std::move(*request));
    if (!room) return std::unexpected(std::move(room.error()));
    return Rooms::write(*room);
}

// The compiled room of a stored room.
template <class Rooms>
auto compile_stored(std::string_view input) -> decltype(Rooms::compile(std::declval<const typename Rooms::Room&>())) {
    auto room = Rooms::read(input);
    if (!room) return std::unexpected(std::move(room.error()));
    return Rooms::compile(*room);
}

// The length-delimited DataRoom of a stored room.
template <class Rooms>
error::Result<std::string> compile_serialized(std::string_view input) {
    auto compiled = compile_stored<Rooms>(input);
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    if constexpr (requires { compiled->encode(); }) {
        return compiled->encode();
    } else {
        return proto::data_room::encode_data_room(*compiled);
    }
}

// The same bytes, sized before they are written, of a family whose compile gives a
// media::graph::CompiledRoom (a room of many users, which the module writes straight into the
// bytes object it returns); the stored room is released before.
template <class Rooms>
error::Result<base::SizedBytes> compile_sized(std::string_view input) {
    auto compiled = compile_stored<Rooms>(input);
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    return std::move(*compiled).encoding();
}

// The feature list of a stored room.
template <class Rooms>
error::Result<std::vector<std::string>> get_features_serialized(std::string_view input) {
    auto room = Rooms::read(input);
    if (!room) return std::unexpected(std::move(room.error()));
    return std::move(room->inner().features);
}

// The consumer requirements of a stored room.
template <class Rooms>
error::Result<feature::ConsumerRequirements> read_consumer_requirements(std::string_view input) {
    auto room = Rooms::read(input);
    if (!room) return std::unexpected(std::move(room.error()));
    return std::move(room->inner().consumes);
}

// The consumer requirements of a stored room, as JSON text.
template <class Rooms>
error::Result<std::string> get_requirements_serialized(std::string_view input) {
    auto consumes = read_consumer_requirements<Rooms>(input);
    if (!consumes) return std::unexpected(std::move(consumes.error()));
    return json::to_text(*consumes);
}

// The reading step of an upgrade: a reading failure is the reader's error in its debug form.
template <class Rooms>
error::Result<typename Rooms::Room> read_for_upgrade(std::string_view input) {
    auto room = json::from_text<typename Rooms::Room>(input);
    if (!room) return error::fail(room.error().debug());
    return std::move(*room);
}

}  // namespace vob::media::entry
