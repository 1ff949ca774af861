// JSON reading of the RA-vazev room records (stored rooms with their compute of any version or
// Unknown, creation requests of every version, compute definitions, requests with their audience
// payloads and carried rooms) from text and from a parsed value, with write-after-read round
// trips. The input is "<TypeName>\n<JSON text>".
// fuzz-links: vob_ab_media
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/json_check.hpp"
#include "vob/ab_media/data_room.hpp"
#include "vob/ab_media/request.hpp"

namespace {

namespace ab = vob::ab_media;

using Types = vob::fuzz::JsonTypes<ab::AbMediaDcr, ab::CreateAbMediaDcr,
                                   ab::AbMediaCompute, vob::media::ModelEvaluationConfig,
                                   ab::AbMediaRequest, ab::RequestedAudiencePayload>;

constexpr std::string_view names[] = {
    "AbMediaDcr", "CreateAbMediaDcr", "AbMediaCompute", "ModelEvaluationConfig", "AbMediaRequest",
    "RequestedAudiencePayload",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Types::run(vob::fuzz::as_text(data, size), names);
    return 0;
}
