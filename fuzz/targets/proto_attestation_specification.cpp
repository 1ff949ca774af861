// Protobuf decoding of attestation specifications (after base64): AttestationSpecification with its round trip.
// fuzz-links: vob_proto
#include <cstddef>
#include <cstdint>

#include "support/proto_check.hpp"
#include "vob/proto/messages/attestation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vob::proto;
    vob::fuzz::check_proto<attestation::AttestationSpecification>(vob::fuzz::as_text(data, size), &attestation::decode_attestation_specification);
    return 0;
}
