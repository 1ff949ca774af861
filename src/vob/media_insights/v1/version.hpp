// Media-insights compute version 1: version 0 with the switch "HIDE_ABSOLUTE_VALUES_FROM_INSIGHTS"
// (a feature and a member of the configuration file) and the fixed feature
// "ENABLE_EXCLUDE_SEED_AUDIENCE".
#pragma once

#include <array>

#include "vob/media_insights/v0/version.hpp"

namespace vob::media_insights::v1 {

using graph::Switch;

inline constexpr std::array<graph::FeatureRow, 10> features{{
    {"ENABLE_LOOKALIKE", Switch::Lookalike},
    {"ENABLE_INSIGHTS", Switch::Insights},
    {"ENABLE_RETARGETING", Switch::Retargeting},
    {"HIDE_ABSOLUTE_VALUES_FROM_INSIGHTS", Switch::HideAbsoluteValues},
    {"ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET", Switch::RateLimiting},
    {"ENABLE_MODEL_PERFORMANCE_EVALUATION", Switch::ModelEvaluation},
    {"ENABLE_DEBUG_MODE", Switch::DebugMode},
    {"ENABLE_TIMER_REPORT", Switch::Always},
    {"NOISY_OUTPUTS", Switch::Always},
    {"ENABLE_EXCLUDE_SEED_AUDIENCE", Switch::Always},
}};

inline constexpr graph::GraphPolicy policy = [] {
    graph::GraphPolicy p = v0::policy;
    p.features = features;
    p.resource_dir = "scripts/media_insights/v1/";
    p.configuration_switches = 5;
    return p;
}();

using Version = graph::GraphVersion<1, policy>;

}  // namespace vob::media_insights::v1
