// JSON reading of the lookalike-media records (stored rooms of every room version, with their
// computation of any compute version or Unknown, creation requests, the computations and their
// creation inputs, the model-evaluation settings) from text and from a parsed value, with
// write-after-read round trips. The input is "<TypeName>\n<JSON text>".
//
// Requests are read by the entry_points target: their requested audience may hold a reach beyond
// the float range, which is written as null and so does not read back.
// fuzz-links: vob_lookalike_media
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/json_check.hpp"
#include "vob/lookalike_media/data_room.hpp"

namespace {

namespace lm = vob::lookalike_media;

using Types = vob::fuzz::JsonTypes<lm::LookalikeMediaDataRoom, lm::CreateLookalikeMediaDataRoom,
                                   lm::records::AnyCompute, lm::records::AnyCreateCompute,
                                   lm::records::LookalikeMediaDcrWrapper, lm::records::ModelEvaluationConfig,
                                   lm::records::LookalikeMediaDataRoomLegacy<2>, lm::records::RequirementList>;

constexpr std::string_view names[] = {
    "LookalikeMediaDataRoom", "CreateLookalikeMediaDataRoom", "LookalikeMediaDcrCompute",
    "CreateLookalikeMediaDcrCompute", "LookalikeMediaDcrWrapper", "ModelEvaluationConfig",
    "LookalikeMediaDataRoomV2", "RequirementList",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Types::run(vob::fuzz::as_text(data, size), names);
    return 0;
}
