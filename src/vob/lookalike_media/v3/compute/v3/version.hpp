// Lookalike-media compute version 3: the shared compute graph with its own package and insights
// scripts (noisy counts instead of rounded ones); no rate limit on "activated_audiences.json".
#pragma once

#include "vob/lookalike_media/graph/graph.hpp"
#include "vob/resources/embedded.hpp"

namespace vob::lookalike_media::v3::compute::v3 {

inline constexpr graph::GraphPolicy policy{
    .package_archive = resources::scripts_lookalike_media_compute_v3_qj_media_dcr_tar_gz,
    .consentless_overlap_insights_script = resources::scripts_lookalike_media_compute_v3_consentless_overlap_insights_py,
    .modelled_audience_insights_script = resources::scripts_lookalike_media_compute_v3_modelled_audience_insights_py,
    .rate_limit_activated_audiences = false,
};

using Version = graph::GraphVersion<3, policy>;

}  // namespace vob::lookalike_media::v3::compute::v3
