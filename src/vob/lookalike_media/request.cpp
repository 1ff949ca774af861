#include "vob/lookalike_media/request.hpp"

#include <cmath>

namespace vob::lookalike_media::compiler {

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
    out.reserve(64 + payload.audience_type.size());
    json::append_text(out, payload);
    return out;
}

}  // namespace vob::lookalike_media::compiler
