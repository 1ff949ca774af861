// Media-insights compute version 4: the room of the shared graph (graph/graph.hpp) with this
// version's policy. Version 4 validates with generation 6, asks for no container memory and places
// its own package archive in v4/ and runs the scripts it shares with version 5, in v5/.
#pragma once

#include <array>

#include "vob/media_insights/graph/graph.hpp"

namespace vob::media_insights::v4 {

using graph::Switch;

inline constexpr std::array<graph::FeatureRow, 16> features{{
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
    {"ENABLE_BATCHED_XGB_TRAINING", Switch::Always},
    {"ENABLE_UPDATED_INSIGHTS_PRIVACY_POLICY", Switch::Always},
    {"ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD", Switch::AdvertiserAudienceDownload},
    {"ENABLE_EXCLUSION_TARGETING", Switch::ExclusionTargeting},
    {"ENABLE_EXTENDED_LAL_QUALITY_STATS", Switch::Always},
}};

inline constexpr graph::GraphPolicy policy{
    .features = features,
    .resource_dir = "scripts/media_insights/v4/",
    .script_dir = "scripts/media_insights/v5/",
};

using Version = graph::GraphVersion<4, policy>;

}  // namespace vob::media_insights::v4
