// Lookalike-media compute version 1: the shared compute graph with the version 1 and 2 package and
// insights scripts (counts rounded to multiples of 100), and a rate limit on the leaf
// "activated_audiences.json" as on the other dataset leaves.
#pragma once

#include "vob/lookalike_media/graph/graph.hpp"
#include "vob/resources/embedded.hpp"

namespace vob::lookalike_media::v3::compute::v1 {

inline constexpr graph::GraphPolicy policy{
    .package_archive = resources::scripts_lookalike_media_compute_v1_qj_media_dcr_tar_gz,
    .consentless_overlap_insights_script = resources::scripts_lookalike_media_compute_v1_consentless_overlap_insights_py,
    .modelled_audience_insights_script = resources::scripts_lookalike_media_compute_v1_modelled_audience_insights_py,
    .rate_limit_activated_audiences = true,
};

using Version = graph::GraphVersion<1, policy>;

}  // namespace vob::lookalike_media::v3::compute::v1
