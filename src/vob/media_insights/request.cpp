#include "vob/media_insights/request.hpp"

#include <cmath>

#include "vob/media_insights/api.hpp"

namespace vob::media_insights::request {

std::string write_payload(const RequestedAudiencePayload& payload) {
    std::string out;
    out.reserve(128);
    out += "{\"audience_type\":";
    json::append_string(out, payload.audience_type);
    out += ",\"activation_type\":";
    json::append_string(out, payload.activation_type);
    out += ",\"reach\":";
    if (payload.reach && std::isfinite(payload.reach->value)) json::append_f32(out, payload.reach->value);
    else out += "null";
    out += '}';
    return out;
}

error::Result<std::string> compile_serialized(std::string_view input, std::string_view user_auth_serialized) {
    return media::compile_request<MediaInsightsFamily>(input, user_auth_serialized);
}

}  // namespace vob::media_insights::request

namespace vob::media_insights::response {

error::Result<std::string> decompile_serialized(std::string_view input, std::string_view gcg_response_serialized) {
    return media::decompile_response<request::MediaInsightsFamily>(input, gcg_response_serialized);
}

}  // namespace vob::media_insights::response
