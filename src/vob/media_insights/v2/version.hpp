// Media-insights compute version 2: the data-partner role, the advertiser's audience download and
// the grouped permission tables, in which every role may run and read the model-quality report.
// The user lists do not mount "ingest_matching", and "compute_available_audiences" mounts
// "overlap_basic" before "score_users".
#pragma once

#include <array>

#include "vob/media_insights/v0/version.hpp"

namespace vob::media_insights::v2 {

using graph::Switch;

inline constexpr std::array<graph::FeatureRow, 12> features{{
    {"ENABLE_LOOKALIKE", Switch::Lookalike},
    {"ENABLE_INSIGHTS", Switch::Insights},
    {"ENABLE_RETARGETING", Switch::Retargeting},
    {"HIDE_ABSOLUTE_VALUES_FROM_INSIGHTS", Switch::HideAbsoluteValues},
    {"ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET", Switch::RateLimiting},
    {"ENABLE_MODEL_PERFORMANCE_EVALUATION", Switch::ModelEvaluation},
    {"ENABLE_DEBUG_MODE", Switch::DebugMode},
    {"ENABLE_DATA_PARTNER", Switch::DataPartner},
    {"ENABLE_TIMER_REPORT", Switch::Always},
    {"NOISY_OUTPUTS", Switch::Always},
    {"ENABLE_EXCLUDE_SEED_AUDIENCE", Switch::Always},
    {"ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD", Switch::AdvertiserAudienceDownload},
}};

inline constexpr graph::GraphPolicy policy = [] {
    graph::GraphPolicy p = v0::early_policy;
    p.features = features;
    p.resource_dir = "scripts/media_insights/v2/";
    p.configuration_switches = 5;
    p.model_quality = graph::ModelQualityGrants::AllRoles;
    p.available_audiences = graph::AvailableAudiences::OverlapFirst;
    p.exclusion_targeting = false;
    p.score_users_for_model_evaluation = false;
    p.audience_lists_mount_matching = false;
    return p;
}();

using Version = graph::GraphVersion<2, policy>;

}  // namespace vob::media_insights::v2
