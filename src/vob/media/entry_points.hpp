// The entry points that the media-side families (media insights, lookalike media, RA-vazev, data
// labs) give the Python module, declared once for all of them:
//
//   Rooms<read, create, compile, write>   what a stored room of the family answers: creation,
//                                         compile, its features, its consumer requirements and
//                                         the reading step of an upgrade
//   Requests<Kinds>                       a user's request compiled for the driver and the
//                                         driver's response decompiled, by the request/response
//                                         engine over the family's tables (engine.hpp)
//
// A family names its instances in its api.hpp, beside the operations that only it has:
//
//     using Rooms = media::Rooms<&read, &create, &compile, &write>;
//     using Requests = media::Requests<MediaInsightsRequestKinds>;
//
// and the Python module calls Rooms::create_serialized, Requests::compile_serialized and so on.
// The parameters of Rooms are the family's own functions:
//
//   error::Result<Room> read(std::string_view text);
//   error::Result<Room> create(Create request);
//   error::Result<proto::data_room::DataRoom> compile(const Room& room);  (or a media::graph::CompiledRoom)
//   std::string write(const Room& room);
//
// and, where a room does not hold its feature list as inner().features, a fifth:
//
//   std::vector<std::string> features(const Room& room);
//
// This header only declares the entry points. Their code is compiled once per family: the
// rooms' in the family's api.cpp (room_entry_points.hpp has it), the requests' in the family's
// request sources (engine.hpp has it).
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/base/sized_bytes.hpp"
#include "vob/media/compiled_room.hpp"
#include "vob/models/consumer_requirements.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::media {

namespace detail {

template <class Function>
struct ParameterOf;
template <class Result, class Parameter>
struct ParameterOf<Result (*)(Parameter)> {
    using type = Parameter;
};

}  // namespace detail

// A room that holds its consumer requirements as inner().consumes.
template <class Room>
concept HasConsumerRequirements = requires(Room& room) {
    { room.inner().consumes } -> std::convertible_to<models::feature::ConsumerRequirements>;
};

template <auto read_room, auto create_room, auto compile_room, auto write_room, auto room_features = nullptr>
struct Rooms {
    using Create = typename detail::ParameterOf<decltype(create_room)>::type;
    using Room = typename decltype(read_room(std::string_view{}))::value_type;
    using Compiled = typename decltype(compile_room(std::declval<const Room&>()))::value_type;

    // The stored room of a creation request (a reading failure is the reader's display text).
    static error::Result<std::string> create_serialized(std::string_view input);

    // The length-delimited DataRoom of a stored room.
    static error::Result<std::string> compile_serialized(std::string_view input);

    // The same bytes, sized before they are written, of a family whose compile gives a
    // media::graph::CompiledRoom (a room of many users, which the module writes straight into the
    // bytes object it returns); the stored room is released before.
    static error::Result<base::SizedBytes> compile_sized(std::string_view input)
        requires std::same_as<Compiled, graph::CompiledRoom>;

    // The feature list of a stored room.
    static error::Result<std::vector<std::string>> get_features_serialized(std::string_view input);

    // The consumer requirements of a stored room that has them ("consumes"); the data-lab
    // compatibility check reads them. A reading failure is the reader's display text.
    static error::Result<models::feature::ConsumerRequirements> read_consumer_requirements(std::string_view input)
        requires HasConsumerRequirements<Room>;

    // The same, as JSON text.
    static error::Result<std::string> get_requirements_serialized(std::string_view input)
        requires HasConsumerRequirements<Room>;

    // The reading step of an upgrade: a reading failure is the reader's error in its debug form.
    static error::Result<Room> read_for_upgrade(std::string_view input);
};

template <class Kinds>
struct Requests {
    // The length-delimited GcgRequest of a request text, with the caller's UserAuth.
    static error::Result<std::string> compile_serialized(std::string_view input, std::string_view user_auth_serialized);

    // The response JSON of the driver's length-delimited GcgResponse to the request `input`.
    static error::Result<std::string> decompile_serialized(std::string_view input,
                                                           std::string_view gcg_response_serialized);
};

}  // namespace vob::media
