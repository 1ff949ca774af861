// Media-insights compute version 0: the room of the shared graph (graph/graph.hpp) with this
// version's policy. The oldest rooms know four roles and four switches of the configuration
// file, table their base permissions in the early order (the advertiser owning "audiences"),
// validate "audiences" with generation 2 and give the heavier containers memory hints.
#pragma once

#include <array>

#include "vob/media_insights/graph/graph.hpp"

namespace vob::media_insights::v0 {

using graph::Switch;

inline constexpr std::array<graph::FeatureRow, 8> features{{
    {"ENABLE_LOOKALIKE", Switch::Lookalike},
    {"ENABLE_INSIGHTS", Switch::Insights},
    {"ENABLE_RETARGETING", Switch::Retargeting},
    {"ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET", Switch::RateLimiting},
    {"ENABLE_MODEL_PERFORMANCE_EVALUATION", Switch::ModelEvaluation},
    {"ENABLE_DEBUG_MODE", Switch::DebugMode},
    {"ENABLE_TIMER_REPORT", Switch::Always},
    {"NOISY_OUTPUTS", Switch::Always},
}};

// What versions 0 to 3 share: validation generation 2 and the memory hints.
inline constexpr graph::GraphPolicy early_policy{
    .validation = graph::Validation::V2,
    .memory_hints = true,
};

inline constexpr graph::GraphPolicy policy = [] {
    graph::GraphPolicy p = early_policy;
    p.features = features;
    p.resource_dir = "scripts/media_insights/v0/";
    p.configuration_switches = 4;
    p.permissions = graph::PermissionTable::Early;
    p.model_quality = graph::ModelQualityGrants::AllRoles;
    p.available_audiences = graph::AvailableAudiences::OverlapFirst;
    p.data_partner = false;
    p.advertiser_audience_download = false;
    p.exclusion_targeting = false;
    p.score_users_for_model_evaluation = false;
    p.audience_lists_mount_matching = false;
    return p;
}();

using Version = graph::GraphVersion<0, policy>;

}  // namespace vob::media_insights::v0
