/*
 * Rejects an enclave specification id that is repeated with a different worker protocol or
 * attestation.
 */
#include "vob/models/repeated_enclave.hpp"

#include <string>

namespace vob::models::enclave {

error::Result<void> check_repeated(std::string_view id, std::uint32_t earlier_protocol,
                                   const proto::attestation::AttestationSpecification* earlier, std::uint32_t protocol,
                                   const proto::attestation::AttestationSpecification& attestation) {
    // A null earlier attestation skips the attestation comparison, so only the protocols decide;
    // equal protocols with equal attestations pass.
    if (earlier_protocol != protocol || (earlier && *earlier != attestation)) {
        return error::fail("Enclave specification '" + std::string(id) + "' is given more than once with different contents");
    }
    return {};
}

}  // namespace vob::models::enclave
