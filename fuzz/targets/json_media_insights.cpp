// JSON reading of the media-insights records (stored rooms with their compute of any version or
// Unknown, creation requests, consumer requirements, model-evaluation settings, requests and
// their requested-audience payload) from text and from a parsed value, with write-after-read
// round trips. The input is "<TypeName>\n<JSON text>".
// fuzz-links: vob_media_insights
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/json_check.hpp"
#include "vob/media_insights/data_room.hpp"
#include "vob/media_insights/request.hpp"
#include "vob/models/consumer_requirements.hpp"

namespace {

namespace mi = vob::media_insights;

using Types = vob::fuzz::JsonTypes<mi::MediaInsightsDcr, mi::CreateMediaInsightsDcr,
                                   mi::AnyMediaInsightsCompute, vob::models::feature::ConsumerRequirements,
                                   vob::models::feature::RequirementOp, vob::media::ModelEvaluationConfig,
                                   vob::media::Request<mi::MediaInsightsRequestKinds>,
                                   mi::RequestedAudiencePayload>;

constexpr std::string_view names[] = {
    "MediaInsightsDcr", "CreateMediaInsightsDcr", "MediaInsightsCompute", "ConsumerRequirements",
    "RequirementOp", "ModelEvaluationConfig", "MediaInsightsRequest", "RequestedAudiencePayload",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Types::run(vob::fuzz::as_text(data, size), names);
    return 0;
}
