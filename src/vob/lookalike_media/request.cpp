#include "vob/lookalike_media/request.hpp"

namespace vob::lookalike_media {

std::string write_payload(const RequestedAudiencePayload& payload) {
    std::string out;
    out.reserve(64 + payload.audience_type.size());
    json::append_text(out, payload);
    return out;
}

error::Result<std::string> compile_request(std::string_view input, std::string_view user_auth_serialized) {
    return media::compile_request<LookalikeMediaFamily>(input, user_auth_serialized);
}

error::Result<std::string> decompile_response(std::string_view input, std::string_view gcg_response_serialized) {
    return media::decompile_response<LookalikeMediaFamily>(input, gcg_response_serialized);
}

}  // namespace vob::lookalike_media
