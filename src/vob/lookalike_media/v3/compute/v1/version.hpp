// Lookalike-media compute version 1: the shared compute graph with the version 1 and 2 package and
// insights scripts (counts rounded to multiples of 100), and a rate limit on the leaf
// "activated_audiences.json" as on the other dataset leaves.
#pragma once

#include "vob/lookalike_media/graph/graph.hpp"

namespace vob::lookalike_media::v3::compute::v1 {

inline constexpr graph::GraphPolicy policy{
    .package_archive_path = "scripts/lookalike_media/compute/v1/qj_media_dcr.tar.gz",
    .consentless_overlap_insights_path = "scripts/lookalike_media/compute/v1/consentless_overlap_insights.py",
    .modelled_audience_insights_path = "scripts/lookalike_media/compute/v1/modelled_audience_insights.py",
    .rate_limit_activated_audiences = true,
};

using Version = graph::GraphVersion<1, policy>;

}  // namespace vob::lookalike_media::v3::compute::v1
