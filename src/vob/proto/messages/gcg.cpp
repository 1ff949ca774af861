#include "vob/proto/messages/gcg.hpp"

#include "vob/proto/codec.hpp"

namespace vob::proto::gcg {

DecodeResult<UserAuth> decode_user_auth(std::string_view bytes) { return decode_length_prefixed<UserAuth>(bytes); }

DecodeResult<GcgResponse> decode_gcg_response(std::string_view bytes) { return decode_length_prefixed<GcgResponse>(bytes); }

std::string encode_gcg_request(const GcgRequest& request) { return encode_length_prefixed(request); }

std::string encode_data_room_metadata(const DataRoomMetadata& metadata) { return encode_length_prefixed(metadata); }

}  // namespace vob::proto::gcg
