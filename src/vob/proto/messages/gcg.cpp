/*
 * Decodes the driver's responses and the caller's authentication, and encodes requests and room
 * metadata, all as length-delimited messages through the shared codec. Response decoding passes
 * the DropLargeLists policy, so a retrieved room's commits and the published datasets are not
 * kept; published_dataset_hashes then walks the same raw bytes by hand to recover each leaf's
 * dataset hash. for_each_field and with_body are the walking steps it nests three deep: the
 * response, the published-datasets list, and a single dataset. decode_stored_gcg_response reads
 * with the same policy and also reports whether the room's DataRoom was exact and how many bytes
 * follow the message.
 */
#include "vob/proto/messages/gcg.hpp"

#include <cstdint>
#include <type_traits>
#include <utility>

#include "vob/proto/codec.hpp"

namespace vob::proto::gcg {

DecodeResult<UserAuth> decode_user_auth(std::string_view bytes) { return decode_length_prefixed<UserAuth>(bytes); }

namespace {
// Keeps every list but a retrieved room's commits (field 2) and the published datasets (field 1),
// and reads a retrieved room's DataRoom (field 1) apart.
struct DropLargeLists {
    template <class O>
    static constexpr bool keeps(std::uint32_t number) {
        return !(std::is_same_v<O, RetrieveDataRoomResponse> && number == 2) &&
               !(std::is_same_v<O, RetrievePublishedDatasetsResponse> && number == 1);
    }
    template <class O>
    static constexpr bool apart(std::uint32_t number) {
        // Only field 1 of RetrieveDataRoomResponse is read apart; the reader's apart_exact, which
        // decode_stored_gcg_response copies, is reported for it.
        return std::is_same_v<O, RetrieveDataRoomResponse> && number == 1;
    }
};

using detail::Reader;

// Calls `each(number, wire, reader, error)` for each field of the body [pos, limit); `each` reads
// or skips the field's value. Stops at the first fault (none in bytes that decoding accepted).
template <class F>
void for_each_field(const unsigned char* pos, const unsigned char* limit, F&& each) {
    Reader in{pos, limit};
    // A fault is recorded here but never passed out: the walk just stops, and the caller keeps
    // whatever the callbacks gathered before it.
    ProtobufDecodeError error;
    while (in.pos < limit) {
        std::uint32_t number = 0;
        WireType wire = WireType::Varint;
        // A bad key or a false return from each ends the loop, so each must return true to go on
        // to the next field.
        if (!detail::read_key(in, number, wire, error) || !each(number, wire, in, error)) return;
    }
}

// The body of a length-delimited field as [pos, limit) through `body`.
template <class F>
bool with_body(Reader& in, ProtobufDecodeError& error, F&& body) {
    std::string_view bytes;
    if (!detail::read_length_delimited(in, bytes, error)) return false;
    const auto* pos = reinterpret_cast<const unsigned char*>(bytes.data());
    // The body's own outcome is dropped: a fault inside the body ends only that inner walk, and
    // the caller still gets true and carries on after the field.
    body(pos, pos + bytes.size());
    return true;
}

// The field number of the retrieve_published_datasets case in GcgResponse; it also equals
// Member::retrieve_published_datasets, because variant index and field number agree for that case.
constexpr std::uint32_t published_datasets_case = 9;
}  // namespace

DecodeResult<GcgResponse> decode_gcg_response(std::string_view bytes) {
    return decode_length_prefixed<GcgResponse, DropLargeLists>(bytes);
}

std::vector<std::optional<std::string_view>> published_dataset_hashes(std::string_view bytes,
                                                                     std::span<const std::string_view> leaves) {
    // Every slot starts empty, so a framing fault, a response in another case, or a leaf with no
    // published dataset leaves its slot as std::nullopt.
    std::vector<std::optional<std::string_view>> hashes(leaves.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    Reader framed{data, data + bytes.size()};
    ProtobufDecodeError error;
    std::string_view message;
    if (!detail::read_length_delimited(framed, message, error)) return hashes;
    const auto* begin = reinterpret_cast<const unsigned char*>(message.data());
    // The first and only field of GcgResponse's Describe is the gcg_response oneof; its case
    // numbers decide below which top-level fields reset the result.
    const auto& response_case = proto::at<0>(Describe<GcgResponse>::fields);
    const auto skip = [](std::uint32_t number, WireType wire, Reader& in, ProtobufDecodeError& e) {
        return detail::skip_field(in, number, wire, decode_recursion_limit, e);
    };
    for_each_field(begin, begin + message.size(), [&](std::uint32_t number, WireType wire, Reader& in,
                                                      ProtobufDecodeError& e) {
        if (number != published_datasets_case) {
            // Another case of the response overrides what came before; unknown fields do not.
            if (detail::field_has_number(response_case, number)) hashes.assign(leaves.size(), std::nullopt);
            return skip(number, wire, in, e);
        }
        return with_body(in, e, [&](const unsigned char* pos, const unsigned char* limit) {
            // RetrievePublishedDatasetsResponse: published_datasets (1), each a PublishedDataset.
            for_each_field(pos, limit, [&](std::uint32_t list_number, WireType list_wire, Reader& list,
                                           ProtobufDecodeError& le) {
                if (list_number != 1) return skip(list_number, list_wire, list, le);
                return with_body(list, le, [&](const unsigned char* dataset, const unsigned char* dataset_end) {
                    // PublishedDataset: leaf_id (1) and dataset_hash (4); a field given again
                    // replaces its value.
                    std::string_view leaf, hash;
                    for_each_field(dataset, dataset_end, [&](std::uint32_t field, WireType field_wire, Reader& at,
                                                            ProtobufDecodeError& fe) {
                        if (field == 1) return detail::read_length_delimited(at, leaf, fe);
                        if (field == 4) return detail::read_length_delimited(at, hash, fe);
                        return skip(field, field_wire, at, fe);
                    });
                    // Each matching dataset overwrites the slot, so the last one for a leaf wins:
                    // leaves {a, b} with datasets (a, h1), (b, h2), (a, h3) give {h3, h2}. A leaf
                    // named twice in leaves gets the same hash in both slots.
                    for (std::size_t i = 0; i < leaves.size(); ++i) {
                        if (leaf == leaves[i]) hashes[i] = hash;
                    }
                });
            });
        });
    });
    return hashes;
}

DecodeResult<StoredGcgResponse> decode_stored_gcg_response(std::string_view bytes) {
    StoredGcgResponse stored;
    // Reads with DropLargeLists as decode_gcg_response does, but keeps the read's details:
    // apart_exact for the DataRoom, and size, the count of input bytes that the prefix and message
    // took.
    auto read = detail::read_length_prefixed<DropLargeLists>(stored.response, bytes);
    if (!read) return std::unexpected(std::move(read.error()));
    stored.data_room_exact = read->apart_exact;
    // Everything after the message counts as trailing: an input of 100 bytes of which the read
    // took 90 gives trailing_bytes 10.
    stored.trailing_bytes = bytes.size() - read->size;
    return stored;
}

std::string encode_gcg_request(const GcgRequest& request) { return encode_length_prefixed(request); }

std::string encode_data_room_metadata(const DataRoomMetadata& metadata) { return encode_length_prefixed(metadata); }

}  // namespace vob::proto::gcg
