/*
 * Holds the non-template steps that the request/response engine in engine.hpp calls. On the way
 * in, hexadecimal members are decoded into a driver request, or a room is wrapped into a creation
 * request, and then finish_request wraps it with the caller's decoded UserAuth and encodes it. On
 * the way back, read_response decodes the stored response and rejects an unset one. The caller
 * compares the held alternative with expected_response, and answer_without_room then writes the
 * answer JSON of kinds that carry no room. JSON and hex reading failures become CompileErrors
 * where they occur, so callers can pass them on unchanged.
 */
#include "vob/media/engine.hpp"

#include <cmath>

#include "vob/base/hex.hpp"

namespace vob::media {
namespace {

namespace gcg = proto::gcg;

// Decodes hexadecimal text into raw bytes. A decoding failure is wrapped as a CompileError so that
// driver_request can return it as it is.
error::Result<std::string> decode(std::string_view hex) {
    auto bytes = base::decode_hex(hex);
    if (!bytes) return std::unexpected(error::CompileError::from(bytes.error()));
    return std::move(*bytes);
}

}  // namespace

// Accepts any JSON number, trying unsigned, then signed, then double, and narrowing each to float.
// Any other JSON type fails with a message naming the found type and "f32".
json::Converted<Reach> read_reach(const json::Value& value) {
    if (const auto* u = value.as_unsigned()) return Reach{static_cast<float>(*u)};
    if (const auto* i = value.as_signed()) return Reach{static_cast<float>(*i)};
    if (const auto* d = value.as_double()) return Reach{static_cast<float>(*d)};
    return std::unexpected(json::messages::invalid_type(json::messages::found(value), "f32"));
}

// A non-finite reach (infinity or NaN) has no JSON number form, so it is written as null instead.
void write_reach(json::Writer& w, const Reach& reach) {
    if (std::isfinite(reach.value)) w.f32(reach.value);
    else w.null();
}

// Each byte is split into its high nibble (b >> 4) and low nibble (b & 15), and each nibble
// indexes the digit table; e.g. byte 0xA7 gives "a7". Iterating as unsigned char keeps bytes above
// 0x7F from becoming negative indexes.
std::string lower_hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

void add_field(std::string& out, std::string_view label, const std::optional<std::string>& value) {
    if (!value) return;
    out += ", ";
    out += label;
    out += ": ";
    out += *value;
}

// Fields are appended in a fixed order after the message. For example, message "bad" with
// compute_node_id "n1" and permission_index 2 gives "bad, compute_node_id: n1, permission_index:
// 2".
std::string flatten_validation_error(const gcg::DataRoomValidationError& error) {
    std::string out = error.message;
    add_field(out, "compute_node_id", error.compute_node_id);
    add_field(out, "user_permission_id", error.user_permission_id);
    // The index is a number, so it is turned into decimal text first; an absent index adds
    // nothing, like the other fields.
    if (error.permission_index) add_field(out, "permission_index", std::to_string(*error.permission_index));
    add_field(out, "attestation_specification_id", error.attestation_specification_id);
    // The label is the platform's own text, kept as the peers read it.
    add_field(out, "authentication_method_iid", error.authentication_method_id);
    return out;
}

// Dispatches on the kind's driver. Each decode failure returns at once, so later members are not
// decoded. The kind's node becomes the leaf of a publish, the single compute node of an execute,
// or the leaf named in a removal.
error::Result<gcg::GcgRequest::Request> driver_request(const RequestMembers& m) {
    switch (m.kind.driver) {
        case Driver::PublishDataset: {
            auto hash = decode(m.dataset_hash_hex);
            if (!hash) return std::unexpected(std::move(hash.error()));
            auto room = decode(m.data_room_id_hex);
            if (!room) return std::unexpected(std::move(room.error()));
            auto key = decode(m.encryption_key_hex);
            if (!key) return std::unexpected(std::move(key.error()));
            auto scope = decode(m.scope_id_hex);
            if (!scope) return std::unexpected(std::move(scope.error()));
            return gcg::PublishDatasetRequest{.dataset_hash = std::move(*hash),
                                              .data_room_id = std::move(*room),
                                              .leaf_id = std::string(m.kind.node),
                                              .encryption_key = std::move(*key),
                                              .scope_id = std::move(*scope)};
        }
        case Driver::ExecuteCompute: {
            auto room = decode(m.data_room_id_hex);
            if (!room) return std::unexpected(std::move(room.error()));
            auto scope = decode(m.scope_id_hex);
            if (!scope) return std::unexpected(std::move(scope.error()));
            gcg::ExecuteComputeRequest request{.data_room_id = std::move(*room),
                                               .compute_node_ids = {std::string(m.kind.node)},
                                               .scope_id = std::move(*scope)};
            // Parameters are keyed by the kind's parameter file names, and a kind whose name is
            // empty sends no parameter for that slot.
            if (!m.kind.parameter.empty()) request.parameters.emplace(std::string(m.kind.parameter), m.payload);
            if (!m.kind.second_parameter.empty()) {
                request.parameters.emplace(std::string(m.kind.second_parameter), m.second_payload);
            }
            return request;
        }
        // Every decode here needs only the room id. Any driver other than the two retrievals gets
        // a RemovePublishedDatasetRequest for the kind's node.
        default: {
            auto room = decode(m.data_room_id_hex);
            if (!room) return std::unexpected(std::move(room.error()));
            if (m.kind.driver == Driver::RetrieveDataRoom) return gcg::RetrieveDataRoomRequest{std::move(*room)};
            if (m.kind.driver == Driver::RetrievePublishedDatasets) {
                return gcg::RetrievePublishedDatasetsRequest{std::move(*room)};
            }
            return gcg::RemovePublishedDatasetRequest{std::move(*room), std::string(m.kind.node)};
        }
    }
}

// The flags and the family's room type are encoded into the metadata bytes first, so they travel
// inside data_room_metadata rather than as fields of the request.
gcg::GcgRequest::Request create_data_room_request(proto::data_room::DataRoom room, std::string representation,
                                                  bool show_organization_logo, bool require_password,
                                                  std::int32_t room_type) {
    return gcg::CreateDataRoomRequest{
        .data_room = std::move(room),
        .high_level_representation = std::move(representation),
        .data_room_metadata = gcg::encode_data_room_metadata({.show_organization_logo = show_organization_logo,
                                                              .require_password = require_password,
                                                              .data_room_kind = room_type})};
}

// The UserAuth is decoded before anything is encoded, so malformed auth bytes fail the call
// without producing a request.
error::Result<std::string> finish_request(gcg::GcgRequest::Request request, std::string_view user_auth_serialized) {
    auto auth = gcg::decode_user_auth(user_auth_serialized);
    if (!auth) return std::unexpected(auth.error().to_compile_error());
    return gcg::encode_gcg_request({.user_auth = std::move(*auth), .gcg_request = std::move(request)});
}

// The comparison is on the whole message text; any other message, even one containing this phrase,
// goes through CompileError::from unchanged.
error::CompileError request_reading_error(const json::Error& error) {
    static constexpr std::string_view bare_kind = "invalid type: unit variant, expected newtype variant";
    if (error.message == bare_kind) return error::CompileError("invalid type: unit variant, expected struct variant");
    return error::CompileError::from(error);
}

// An unset response fails here, so callers can index gcg_response knowing that one alternative is
// held.
error::Result<gcg::StoredGcgResponse> read_response(std::string_view bytes) {
    auto stored = gcg::decode_stored_gcg_response(bytes);
    if (!stored) return std::unexpected(stored.error().to_compile_error());
    if (stored->response.gcg_response.index() == gcg::GcgResponse::unset) return error::fail("gcg_response not set");
    return std::move(*stored);
}

// Maps each driver to the index of the GcgResponse alternative that answers it. The unset index is
// returned only for a value outside the enumeration, and read_response never lets an unset
// response through, so such a driver matches nothing.
std::size_t expected_response(Driver driver) {
    switch (driver) {
        case Driver::CreateDataRoom: return gcg::GcgResponse::create_data_room;
        case Driver::RetrieveDataRoom: return gcg::GcgResponse::retrieve_data_room;
        case Driver::RetrievePublishedDatasets: return gcg::GcgResponse::retrieve_published_datasets;
        case Driver::PublishDataset: return gcg::GcgResponse::publish_dataset;
        case Driver::RemovePublishedDataset: return gcg::GcgResponse::remove_published_dataset;
        case Driver::ExecuteCompute: return gcg::GcgResponse::execute_compute;
    }
    return gcg::GcgResponse::unset;
}

// Builds {"<kind name>":{...}} by hand. Drivers with nothing to report, such as PublishDataset or
// RemovePublishedDataset, reach the default branch and yield {"<kind name>":{}}.
error::Result<std::string> answer_without_room(const RequestKind& kind, gcg::GcgResponse& response,
                                               std::string_view response_bytes,
                                               std::span<const DatasetHash> dataset_hashes) {
    std::string out;
    out.reserve(128);
    out += '{';
    json::append_string(out, kind.name);
    out += ":{";
    auto& answer = response.gcg_response;
    switch (kind.driver) {
        case Driver::CreateDataRoom: {
            // std::get needs no check because the caller has matched the variant index. The inner
            // result is either a validation error, returned as one flattened text, or the new room
            // id as bytes.
            auto& created = std::get<gcg::GcgResponse::create_data_room>(answer).create_data_room_response;
            if (const auto* invalid = std::get_if<gcg::DataRoomValidationError>(&created)) {
                return error::fail(flatten_validation_error(*invalid));
            }
            const auto* id = std::get_if<std::string>(&created);
            if (!id) return error::fail("create_data_room_response not set");
            out += "\"dataRoomId\":";
            // The room id arrives as raw bytes and is answered in lower-case hex.
            json::append_string(out, lower_hex(*id));
            break;
        }
        case Driver::RetrievePublishedDatasets: {
            // The decoded response does not keep the datasets: they are read from its bytes.
            std::vector<std::string_view> leaves;
            leaves.reserve(dataset_hashes.size());
            for (const auto& wanted : dataset_hashes) leaves.push_back(wanted.leaf);
            // The hashes are indexed in step with dataset_hashes, one entry per wanted leaf, and
            // an empty entry is written as null. For example, members "a" and "b" with only the
            // first leaf published give "a":"<hex>","b":null.
            const auto hashes = gcg::published_dataset_hashes(response_bytes, leaves);
            for (std::size_t i = 0; i < dataset_hashes.size(); ++i) {
                if (i) out += ',';
                json::append_string(out, dataset_hashes[i].member);
                out += ':';
                if (hashes[i]) json::append_string(out, lower_hex(*hashes[i]));
                else out += "null";
            }
            break;
        }
        case Driver::ExecuteCompute:
            out += "\"computeNodeName\":";
            json::append_string(out, kind.node);
            out += ",\"jobIdHex\":";
            // The job id bytes become lower-case hex; the node name comes from the kind, not from
            // the response.
            json::append_string(out, lower_hex(std::get<gcg::GcgResponse::execute_compute>(answer).job_id));
            break;
        default:
            break;
    }
    out += "}}";
    return out;
}

}  // namespace vob::media
