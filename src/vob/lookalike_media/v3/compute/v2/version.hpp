// Lookalike-media compute version 2: as version 1, without a rate limit on the leaf
// "activated_audiences.json".
#pragma once

#include "vob/lookalike_media/graph/graph.hpp"

namespace vob::lookalike_media::v3::compute::v2 {

inline constexpr graph::GraphPolicy policy{
    .package_archive_path = "scripts/lookalike_media/compute/v1/qj_media_dcr.tar.gz",
    .consentless_overlap_insights_path = "scripts/lookalike_media/compute/v1/consentless_overlap_insights.py",
    .modelled_audience_insights_path = "scripts/lookalike_media/compute/v1/modelled_audience_insights.py",
    .rate_limit_activated_audiences = false,
};

using Version = graph::GraphVersion<2, policy>;

}  // namespace vob::lookalike_media::v3::compute::v2
