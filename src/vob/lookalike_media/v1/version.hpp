// Lookalike-media room version 1: as version 0 with package 0.2.0 and the grants of the later
// versions.
#pragma once

#include "vob/lookalike_media/graph/legacy.hpp"

namespace vob::lookalike_media::v1 {

inline constexpr graph::GraphPolicy policy = graph::legacy_policy(
    "Lookalike-media room version v1", "scripts/lookalike_media/room/v1/", "qj_media_dcr-0.2.0.tar.gz",
    graph::Ingestion::MatchingInfo);

using Version = graph::RoomGraphVersion<1, policy>;

}  // namespace vob::lookalike_media::v1
