#include "vob/lookalike_media/request.hpp"

namespace vob::lookalike_media {

std::string write_payload(const RequestedAudiencePayload& payload) {
    std::string out;
    out.reserve(64 + payload.audience_type.size());
    json::append_text(out, payload);
    return out;
}

}  // namespace vob::lookalike_media

// The family's request entry points (vob/media/entry_points.hpp), compiled here.
template struct vob::media::Requests<vob::lookalike_media::LookalikeMediaRequestKinds>;
