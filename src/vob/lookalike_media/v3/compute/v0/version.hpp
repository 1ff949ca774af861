// Lookalike-media compute version 0: the graph of room version 2 (the same package 0.3.0 and the
// same scripts, so the same resources), its switches taken from the room's features, and every
// dataset leaf rate limited when publishing is.
#pragma once

#include "vob/lookalike_media/graph/legacy.hpp"

namespace vob::lookalike_media::v3::compute::v0 {

inline constexpr graph::GraphPolicy policy = graph::legacy_policy(
    "Lookalike-media compute version v0", "scripts/lookalike_media/room/v2/", "qj_media_dcr-0.3.0.tar.gz",
    graph::Ingestion::AudiencesAndMatching);

using Version = graph::GraphVersion<0, policy>;

}  // namespace vob::lookalike_media::v3::compute::v0
