// Lookalike-media compute version 2: as version 1, without a rate limit on the leaf
// "activated_audiences.json".
#pragma once

#include "vob/lookalike_media/graph/graph.hpp"
#include "vob/resources/embedded.hpp"

namespace vob::lookalike_media::v3::compute::v2 {

inline constexpr graph::GraphPolicy policy{
    .package_archive = resources::scripts_lookalike_media_compute_v1_qj_media_dcr_tar_gz,
    .consentless_overlap_insights_script = resources::scripts_lookalike_media_compute_v1_consentless_overlap_insights_py,
    .modelled_audience_insights_script = resources::scripts_lookalike_media_compute_v1_modelled_audience_insights_py,
    .rate_limit_activated_audiences = false,
};

using Version = graph::GraphVersion<2, policy>;

}  // namespace vob::lookalike_media::v3::compute::v2
