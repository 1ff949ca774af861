// Protobuf decoding of driver responses: GcgResponse with its round trip, and the published
// datasets' hashes read from the bytes of an accepted response.
// fuzz-links: vob_proto
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/proto_check.hpp"
#include "vob/proto/messages/gcg.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vob::proto;
    const auto text = vob::fuzz::as_text(data, size);
    vob::fuzz::check_proto<gcg::GcgResponse>(text, &gcg::decode_gcg_response);
    const auto decoded = gcg::decode_gcg_response(text);
    if (decoded && decoded->gcg_response.index() == gcg::GcgResponse::retrieve_published_datasets) {
        const std::string_view leaves[] = {"", "matching"};
        (void)gcg::published_dataset_hashes(text, leaves);
    }
    return 0;
}
