// Protobuf decoding of driver responses: GcgResponse with its round trip.
// fuzz-links: vob_proto
#include <cstddef>
#include <cstdint>

#include "support/proto_check.hpp"
#include "vob/proto/messages/gcg.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vob::proto;
    vob::fuzz::check_proto<gcg::GcgResponse>(vob::fuzz::as_text(data, size), &gcg::decode_gcg_response);
    return 0;
}
