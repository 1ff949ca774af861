// Lookalike-media room version 2: package 0.3.0; the audiences ingested on their own (with a
// report), then the matching against them.
#pragma once

#include "vob/lookalike_media/graph/legacy.hpp"

namespace vob::lookalike_media::v2 {

inline constexpr graph::GraphPolicy policy = graph::legacy_policy(
    "Lookalike-media room version v2", "scripts/lookalike_media/room/v2/", "qj_media_dcr-0.3.0.tar.gz",
    graph::Ingestion::AudiencesAndMatching);

using Version = graph::RoomGraphVersion<2, policy>;

}  // namespace vob::lookalike_media::v2
