// The model-evaluation settings of the media families' rooms, declared once and used by every
// compute version of media insights, lookalike media and RA-vazev: which measures to apply before
// and after the scope merge.
#pragma once

#include <cstdint>
#include <vector>

#include "vob/json/json.hpp"

namespace vob::media {

enum class ModelEvaluationType : std::uint8_t { RocCurve, DistanceToEmbedding, Jaccard };

// Written as the name; read from the name or from {"<name>":null}.
constexpr auto describe(json::For<ModelEvaluationType>) {
    return json::enumeration("ModelEvaluationType", json::item(ModelEvaluationType::RocCurve, "ROC_CURVE"),
                             json::item(ModelEvaluationType::DistanceToEmbedding, "DISTANCE_TO_EMBEDDING"),
                             json::item(ModelEvaluationType::Jaccard, "JACCARD"));
}

struct ModelEvaluationConfig {
    std::vector<ModelEvaluationType> pre_scope_merge;
    std::vector<ModelEvaluationType> post_scope_merge;
    friend bool operator==(const ModelEvaluationConfig&, const ModelEvaluationConfig&) = default;
};

constexpr auto describe(json::For<ModelEvaluationConfig>) {
    using T = ModelEvaluationConfig;
    return json::record<T>("ModelEvaluationConfig", json::required("preScopeMerge", &T::pre_scope_merge),
                           json::required("postScopeMerge", &T::post_scope_merge));
}

}  // namespace vob::media
