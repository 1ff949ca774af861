// Media-insights compute version 3: version 2 with exclusion targeting, the second scoring node
// "score_users_for_model_evaluation", "ingest_matching" mounted into the user lists, the mount
// order of "compute_available_audiences" that later versions keep, and the model-quality report
// granted to the service account only.
#pragma once

#include <array>

#include "vob/media_insights/v2/version.hpp"

namespace vob::media_insights::v3 {

using graph::Switch;

inline constexpr auto features = [] {
    std::array<graph::FeatureRow, v2::features.size() + 2> rows{};
    for (std::size_t i = 0; i < v2::features.size(); ++i) rows[i] = v2::features[i];
    rows[v2::features.size()] = {"ENABLE_EXCLUSION_TARGETING", Switch::ExclusionTargeting};
    rows[v2::features.size() + 1] = {"ENABLE_EXTENDED_LAL_QUALITY_STATS", Switch::Always};
    return rows;
}();

inline constexpr graph::GraphPolicy policy = [] {
    graph::GraphPolicy p = v0::early_policy;
    p.features = features;
    p.resource_dir = "scripts/media_insights/v3/";
    return p;
}();

using Version = graph::GraphVersion<3, policy>;

}  // namespace vob::media_insights::v3
