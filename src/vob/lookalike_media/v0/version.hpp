// Lookalike-media room version 0: package 0.1.0, the matching ingested against the validated
// audiences, and the early grants (only the advertiser and the agency run the audience sizes,
// only the advertiser writes the activated audiences).
#pragma once

#include "vob/lookalike_media/graph/legacy.hpp"

namespace vob::lookalike_media::v0 {

inline constexpr graph::GraphPolicy policy = [] {
    graph::GraphPolicy p = graph::legacy_policy("Lookalike-media room version v0", "scripts/lookalike_media/room/v0/",
                                                  "qj_media_dcr-0.1.0.tar.gz", graph::Ingestion::MatchingInfo);
    p.early_permissions = true;
    return p;
}();

using Version = graph::RoomGraphVersion<0, policy>;

}  // namespace vob::lookalike_media::v0
