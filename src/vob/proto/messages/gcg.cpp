#include "vob/proto/messages/gcg.hpp"

#include <cstdint>
#include <type_traits>

#include "vob/proto/codec.hpp"

namespace vob::proto::gcg {

DecodeResult<UserAuth> decode_user_auth(std::string_view bytes) { return decode_length_prefixed<UserAuth>(bytes); }

namespace {
// Keeps every list but a retrieved room's commits (field 2), and reads a retrieved room's DataRoom
// (field 1) apart.
struct DropRetrievedCommits {
    template <class O>
    static constexpr bool keeps(std::uint32_t number) {
        return !(std::is_same_v<O, RetrieveDataRoomResponse> && number == 2);
    }
    template <class O>
    static constexpr bool apart(std::uint32_t number) {
        return std::is_same_v<O, RetrieveDataRoomResponse> && number == 1;
    }
};
}  // namespace

DecodeResult<GcgResponse> decode_gcg_response(std::string_view bytes) {
    return decode_length_prefixed<GcgResponse, DropRetrievedCommits>(bytes);
}

DecodeResult<StoredGcgResponse> decode_stored_gcg_response(std::string_view bytes) {
    StoredGcgResponse stored;
    auto read = detail::read_length_prefixed<DropRetrievedCommits>(stored.response, bytes);
    if (!read) return std::unexpected(std::move(read.error()));
    stored.data_room_exact = read->apart_exact;
    stored.trailing_bytes = bytes.size() - read->size;
    return stored;
}

std::string encode_gcg_request(const GcgRequest& request) { return encode_length_prefixed(request); }

std::string encode_data_room_metadata(const DataRoomMetadata& metadata) { return encode_length_prefixed(metadata); }

}  // namespace vob::proto::gcg
