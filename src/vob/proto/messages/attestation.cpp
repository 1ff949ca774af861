/*
 * Decodes an attestation specification by handing the bytes to the generic length-prefixed decoder
 * over its field table.
 */
#include "vob/proto/messages/attestation.hpp"

#include "vob/proto/codec.hpp"

namespace vob::proto::attestation {

DecodeResult<AttestationSpecification> decode_attestation_specification(std::string_view bytes) {
    return decode_length_prefixed<AttestationSpecification>(bytes);
}

}  // namespace vob::proto::attestation
