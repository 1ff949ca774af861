#include "vob/media_insights/request.hpp"

#include <cmath>

#include "vob/media_insights/api.hpp"

namespace vob::media_insights::request {

json::Converted<Reach> read_reach(const json::Value& value) {
    if (const auto* u = value.as_unsigned()) return Reach{static_cast<float>(*u)};
    if (const auto* i = value.as_signed()) return Reach{static_cast<float>(*i)};
    if (const auto* d = value.as_double()) return Reach{static_cast<float>(*d)};
    return std::unexpected(json::messages::invalid_type(json::messages::found(value), "f32"));
}

void write_reach(json::Writer& w, const Reach& reach) {
    if (std::isfinite(reach.value)) w.f32(reach.value);
    else w.null();
}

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
