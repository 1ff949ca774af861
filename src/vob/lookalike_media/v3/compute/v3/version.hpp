// Lookalike-media compute version 3: the shared compute graph with its own package and insights
// scripts (noisy counts instead of rounded ones); no rate limit on "activated_audiences.json".
#pragma once

#include "vob/lookalike_media/graph/graph.hpp"

namespace vob::lookalike_media::v3::compute::v3 {

inline constexpr graph::GraphPolicy policy{
    .package_archive_path = "scripts/lookalike_media/compute/v3/qj_media_dcr.tar.gz",
    .consentless_overlap_insights_path = "scripts/lookalike_media/compute/v3/consentless_overlap_insights.py",
    .modelled_audience_insights_path = "scripts/lookalike_media/compute/v3/modelled_audience_insights.py",
    .rate_limit_activated_audiences = false,
};

using Version = graph::GraphVersion<3, policy>;

}  // namespace vob::lookalike_media::v3::compute::v3
