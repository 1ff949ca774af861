// The configuration every RA-vazev version writes into its room as the static node "config.json":
// the compute definition's model evaluation and six switches taken from the room's features.
// The room's scripts read it to learn which features are on and which evaluations to run.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vob/ab_media/records.hpp"
#include "vob/json/json.hpp"

namespace vob::ab_media::compiler {

// A feature is on when the list holds its name, byte for byte (order and repetitions aside).
inline bool has_feature(const std::vector<std::string>& features, std::string_view name) {
    return std::find(features.begin(), features.end(), name) != features.end();
}

struct AbMediaConfigV0 {
    std::optional<media::ModelEvaluationConfig> model_evaluation;
    bool enable_debug_mode = false;
    bool enable_remarketing = false;
    bool enable_insights = false;
    bool enable_lookalike_audiences = false;
    bool enable_hide_absolute_audience_sizes = false;
    bool enable_rule_based_audiences = false;
    friend bool operator==(const AbMediaConfigV0&, const AbMediaConfigV0&) = default;
};

// Only written: every key, compact, the model evaluation as null when absent.
constexpr auto describe(json::For<AbMediaConfigV0>) {
    using T = AbMediaConfigV0;
    return json::record<T>("AbMediaConfigV0", json::optional("modelEvaluation", &T::model_evaluation),
                           json::required("enableDebugMode", &T::enable_debug_mode),
                           json::required("enableRemarketing", &T::enable_remarketing),
                           json::required("enableInsights", &T::enable_insights),
                           json::required("enableLookalikeAudiences", &T::enable_lookalike_audiences),
                           json::required("enableHideAbsoluteAudienceSizes", &T::enable_hide_absolute_audience_sizes),
                           json::required("enableRuleBasedAudiences", &T::enable_rule_based_audiences));
}

// The configuration of a room: the compute definition's model evaluation as it is (no feature
// consulted for it) and each switch by its feature.
inline AbMediaConfigV0 config_of(const std::optional<media::ModelEvaluationConfig>& model_evaluation,
                                 const std::vector<std::string>& features) {
    return {model_evaluation,
            has_feature(features, "ENABLE_DEBUG_MODE"),
            has_feature(features, "ENABLE_REMARKETING"),
            has_feature(features, "ENABLE_INSIGHTS"),
            has_feature(features, "ENABLE_LOOKALIKE_AUDIENCES"),
            has_feature(features, "ENABLE_HIDE_ABSOLUTE_AUDIENCE_SIZES"),
            has_feature(features, "ENABLE_RULE_BASED_AUDIENCES")};
}

// The content of "config.json".
inline std::string write_config(const AbMediaConfigV0& config) { return json::to_text(config); }

}  // namespace vob::ab_media::compiler
