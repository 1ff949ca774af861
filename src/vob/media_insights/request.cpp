/*
 * Writes the requested-audience parameter as compact JSON by hand, and compiles the family's
 * request entry points in this source.
 */
#include "vob/media_insights/request.hpp"

#include <cmath>

namespace vob::media_insights {

std::string write_payload(const RequestedAudiencePayload& payload) {
    std::string out;
    out.reserve(128);
    out += "{\"audience_type\":";
    json::append_string(out, payload.audience_type);
    out += ",\"activation_type\":";
    json::append_string(out, payload.activation_type);
    out += ",\"reach\":";
    // A reach that is absent, NaN or infinite is written as null, since JSON has no literal for
    // NaN or infinity.
    if (payload.reach && std::isfinite(payload.reach->value)) json::append_f32(out, payload.reach->value);
    else out += "null";
    out += '}';
    return out;
}

}  // namespace vob::media_insights

// The family's request entry points (vob/media/entry_points.hpp), compiled here.
template struct vob::media::Requests<vob::media_insights::MediaInsightsRequestKinds>;
