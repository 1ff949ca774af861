// The model-evaluation settings that every media-insights compute version carries: the media
// families' one declaration.
#pragma once

#include "vob/media/model_evaluation.hpp"

namespace vob::media_insights::v0 {

using media::ModelEvaluationConfig;
using media::ModelEvaluationType;

}  // namespace vob::media_insights::v0
