/*
 * Decides whether a node, mount or grant list guarded by a When condition exists in a room, by
 * testing the room's feature list through Features.
 */
#include "vob/ab_media/compiler/nodes.hpp"

namespace vob::ab_media::compiler {

bool holds(When when, const Features& features) {
    switch (when) {
        case When::Always: return true;
        case When::Lookalike: return features.enable_lookalike_audiences();
        case When::LookalikeDownload:
            // Both download conditions need the download flag on top of their branch's own test,
            // so the flag alone never adds a node.
            return features.enable_lookalike_audiences() && features.enable_advertiser_audience_download();
        case When::Insights: return features.enable_insights();
        case When::Audiences: return features.enable_audiences();
        case When::AudiencesDownload: return features.enable_audiences() && features.enable_advertiser_audience_download();
        case When::ModelQuality: return features.enable_model_performance_evaluation();
        case When::RemarketingOrRuleBased: return features.enable_remarketing() || features.enable_ruled_based_audiences();
    }
    // Reached only for a value outside the listed enumerators, such as one made by a cast, which
    // then counts as not holding.
    return false;
}

}  // namespace vob::ab_media::compiler
