// The "config.json" of RA-vazev rooms: switches by byte-exact feature membership, the model
// evaluation copied whatever the features say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vob/ab_media/compiler/config.hpp"

namespace {

using namespace vob::ab_media;

// Each case passes features and an optional model evaluation through config_of, then compares
// write_config's text byte for byte.
TEST(AbMediaConfig, SwitchesAndModelEvaluation) {
    using vob::media::ModelEvaluationType;
    // An empty config is written as two empty arrays, unlike nullopt, which is written as null.
    const vob::media::ModelEvaluationConfig empty{};
    const vob::media::ModelEvaluationConfig both{{ModelEvaluationType::RocCurve, ModelEvaluationType::Jaccard},
                                                 {ModelEvaluationType::Jaccard}};
    struct Case {
        std::vector<std::string> features;
        std::optional<vob::media::ModelEvaluationConfig> model_evaluation;
        std::string written;
    };
    // The shared tail of each expected text; the switches appear in this fixed key order whatever
    // order the features list.
    const std::string all_off = R"("enableDebugMode":false,"enableRemarketing":false,"enableInsights":false,)"
                                R"("enableLookalikeAudiences":false,"enableHideAbsoluteAudienceSizes":false,)"
                                R"("enableRuleBasedAudiences":false})";
    // In the last case ENABLE_DEBUG_MODE appears twice and the features are out of written order,
    // yet each switch is simply true. The duplicate changes nothing, and the written order comes
    // from the writer.
    for (const Case& c : std::vector<Case>{
             {{}, std::nullopt, R"({"modelEvaluation":null,)" + all_off},
             // Only the exact names count; the model-evaluation feature changes nothing.
             {{"enable_debug_mode", "ENABLE_DEBUG_MODE ", "ENABLE_MODEL_PERFORMANCE_EVALUATION"}, std::nullopt,
              R"({"modelEvaluation":null,)" + all_off},
             {{}, empty, R"({"modelEvaluation":{"preScopeMerge":[],"postScopeMerge":[]},)" + all_off},
             {{"ENABLE_RULE_BASED_AUDIENCES", "ENABLE_DEBUG_MODE", "ENABLE_INSIGHTS", "ENABLE_DEBUG_MODE",
               "ENABLE_REMARKETING", "ENABLE_LOOKALIKE_AUDIENCES", "ENABLE_HIDE_ABSOLUTE_AUDIENCE_SIZES"},
              both,
              R"({"modelEvaluation":{"preScopeMerge":["ROC_CURVE","JACCARD"],"postScopeMerge":["JACCARD"]},)"
              R"("enableDebugMode":true,"enableRemarketing":true,"enableInsights":true,)"
              R"("enableLookalikeAudiences":true,"enableHideAbsoluteAudienceSizes":true,"enableRuleBasedAudiences":true})"},
         }) {
        // config_of takes the model evaluation first and the features second.
        EXPECT_EQ(compiler::write_config(compiler::config_of(c.model_evaluation, c.features)), c.written);
    }
}

}  // namespace
