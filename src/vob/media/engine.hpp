// The request/response engine of the media families (media insights, lookalike media, RA-vazev):
// a user's request JSON compiles into the platform driver's GcgRequest, and the driver's
// GcgResponse decompiles into response JSON. The engine is driven by a family's tables:
//
//   request kind -> members -> driver request -> leaf or compute node -> parameter file
//   response     -> the variant the kind expects -> the output's shape
//
// A family supplies the traits of its request kinds (one struct, named <Family>RequestKinds; not
// the version frame's records::Family):
//
//   struct MediaInsightsRequestKinds {
//       using Room = MediaInsightsDcr;                            // the room of publishDataRoom
//       using Payload = RequestedAudiencePayload;                 // the parameter of user lists
//       // optional: the keys of the payload members (default "requestedAudience"; the second
//       // is read by kinds that name a second parameter file)
//       static constexpr std::array<std::string_view, 2> payload_members{"generateAudience", "lalAudience"};
//       static constexpr std::string_view request_name = "MediaInsightsRequest";
//       static constexpr std::array kinds = {RequestKind{...}, ...};   // JSON order
//       static constexpr std::int32_t room_type = 4;              // DataRoomMetadata field 4
//       static constexpr std::string_view unexpected_response = "...";
//       static constexpr std::string_view missing_representation = "...";
//       static constexpr std::string_view not_reproduced = "...";
//       static constexpr std::array<DatasetHash, N> dataset_hashes = {...}; // leaf -> member
//       static error::Result<proto::data_room::DataRoom> compile(const Room&);
//       static std::string write(const Room&);
//   };
//
// and names media::Requests<F> (entry_points.hpp), whose compile_serialized(text, user_auth) and
// decompile_serialized(text, response) are defined here and compiled in the family's request
// sources. Each kind's record reads from an object (members in any order) or an array of its
// members, and is named "struct variant <request_name>::<record>" in reading errors. The kinds,
// the records and the request type are declared in vob/media/request_records.hpp, which needs no
// platform messages.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "vob/base/error.hpp"
#include "vob/json/json.hpp"
#include "vob/media/entry_points.hpp"
#include "vob/media/request_records.hpp"
#include "vob/proto/debug.hpp"
#include "vob/proto/decoded.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/proto/messages/gcg.hpp"

namespace vob::media {

// Two lower-case hexadecimal digits per byte.
std::string lower_hex(std::string_view bytes);

// A validation error of the driver as one text: the message, then ", <label>: <value>" for each
// field that is present (labels compute_node_id, user_permission_id, permission_index,
// attestation_specification_id and "authentication_method_iid", in this order).
std::string flatten_validation_error(const proto::gcg::DataRoomValidationError& error);

// ", <label>: <value>" appended when `value` is present.
void add_field(std::string& out, std::string_view label, const std::optional<std::string>& value);

// ----- non-template parts (engine.cpp) ---------------------------------------------------------

// The members of a request that a driver request is built from, as read (hexadecimal undecoded).
struct RequestMembers {
    RequestKind kind;
    std::string_view data_room_id_hex;
    std::string_view dataset_hash_hex;
    std::string_view encryption_key_hex;
    std::string_view scope_id_hex;
    std::string payload;  // execute with a parameter: the written payload
    std::string second_payload{};  // execute with a second parameter: the second written payload
};

// The driver request of every kind but CreateDataRoom. Hexadecimal members are decoded in the
// order the driver request lists them (publish: hash, room, key, scope; execute: room, scope).
error::Result<proto::gcg::GcgRequest::Request> driver_request(const RequestMembers& members);

// The driver request creating a room: the compiled room, its high-level representation and
// the metadata (flags and the family's room type), encoded length-delimited.
proto::gcg::GcgRequest::Request create_data_room_request(proto::data_room::DataRoom room, std::string representation,
                                                         bool show_organization_logo, bool require_password,
                                                         std::int32_t room_type);

// The complete GcgRequest, length-delimited, with the caller's UserAuth decoded and re-encoded.
error::Result<std::string> finish_request(proto::gcg::GcgRequest::Request request, std::string_view user_auth_serialized);

// Reading errors of a request text as CompileErrors. A kind named by a bare string is reported
// as "invalid type: unit variant, expected struct variant", without place.
error::CompileError request_reading_error(const json::Error& error);

// The response of the driver, decoded with what the verification of a retrieved room needs; fails
// on undecodable bytes and on an unset response.
error::Result<proto::gcg::StoredGcgResponse> read_response(std::string_view gcg_response_serialized);

// The answer's JSON for the kinds that carry no room: {"<kind>":{...}}. `response` holds the
// variant the kind expects (checked by the caller), decoded from `response_bytes`.
error::Result<std::string> answer_without_room(const RequestKind& kind, proto::gcg::GcgResponse& response,
                                               std::string_view response_bytes,
                                               std::span<const DatasetHash> dataset_hashes);

// The variant of GcgResponse that a kind's driver request is answered with.
std::size_t expected_response(Driver driver);

// ----- entry points ----------------------------------------------------------------------------

template <class F>
error::Result<std::string> Requests<F>::compile_serialized(std::string_view input, std::string_view user_auth_serialized) {
    auto request = json::from_text<Request<F>>(input);
    if (!request) return std::unexpected(request_reading_error(request.error()));
    auto driver = std::visit(
        [](auto& record) -> error::Result<proto::gcg::GcgRequest::Request> {
            constexpr RequestKind kind = std::decay_t<decltype(record)>::kind;
            if constexpr (kind.driver == Driver::CreateDataRoom) {
                auto room = F::compile(record.data_room);
                if (!room) return std::unexpected(std::move(room.error()));
                return create_data_room_request(std::move(*room), F::write(record.data_room),
                                                record.show_organization_logo, record.require_password, F::room_type);
            } else {
                RequestMembers members{kind, record.data_room_id_hex, record.dataset_hash_hex,
                                       record.encryption_key_hex, record.scope_id_hex, {}, {}};
                if constexpr (kind.driver == Driver::ExecuteCompute && !kind.parameter.empty()) {
                    members.payload = F::write_payload(record.requested_audience);
                }
                if constexpr (kind.driver == Driver::ExecuteCompute && !kind.second_parameter.empty()) {
                    members.second_payload = F::write_payload(record.second_payload);
                }
                return driver_request(members);
            }
        },
        static_cast<typename Request<F>::Base&>(*request));
    if (!driver) return std::unexpected(std::move(driver.error()));
    return finish_request(std::move(*driver), user_auth_serialized);
}

template <class F>
error::Result<std::string> Requests<F>::decompile_serialized(std::string_view input,
                                                           std::string_view gcg_response_serialized) {
    auto request = json::from_text<Request<F>>(input);
    if (!request) return std::unexpected(request_reading_error(request.error()));
    auto stored = read_response(gcg_response_serialized);
    if (!stored) return std::unexpected(std::move(stored.error()));
    const RequestKind& kind = F::kinds[request->index()];
    auto& answer = stored->response.gcg_response;
    if (answer.index() == proto::gcg::GcgResponse::failure) return error::fail(std::get<1>(answer));
    if (answer.index() != expected_response(kind.driver)) return error::fail(std::string(F::unexpected_response));
    if (kind.driver != Driver::RetrieveDataRoom) {
        return answer_without_room(kind, stored->response, gcg_response_serialized, F::dataset_hashes);
    }

    auto& retrieved = std::get<proto::gcg::GcgResponse::retrieve_data_room>(answer);
    if (!retrieved.data_room) return error::fail("data_room not set");
    if (!retrieved.high_level_representation) return error::fail(std::string(F::missing_representation));
    auto room = json::from_text<typename F::Room>(*retrieved.high_level_representation);
    if (!room) return std::unexpected(error::CompileError::from(room.error()));
    auto recompiled = F::compile(*room);
    if (!recompiled) return std::unexpected(std::move(recompiled.error()));
    if (!(*recompiled == *retrieved.data_room)) {
        return error::fail(std::string(F::not_reproduced) + "\nGot:\n" + proto::debug_text_pretty(*retrieved.data_room) +
                           "\nRecompiled:\n" + proto::debug_text_pretty(*recompiled));
    }
    // An equal room is not enough: the platform holds the driver's bytes, with whatever decoding
    // dropped or ignored. They must be exactly the recompiled room's encoding, and nothing may
    // follow the response.
    if (auto inexact = proto::inexact_encoding("DataRoom", stored->data_room_exact, stored->trailing_bytes)) {
        return error::fail(std::move(*inexact));
    }
    std::string out;
    out.reserve(128);
    out += "{";
    json::append_string(out, kind.name);
    out += ":{\"dataRoom\":";
    out += F::write(*room);
    out += "}}";
    return out;
}

}  // namespace vob::media
