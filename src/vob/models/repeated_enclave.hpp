// One id, one enclave: a room may name an enclave specification's id more than once (the driver
// and the Python enclave may be one enclave), but only with the same contents. The element
// "attestation_specification-<id>" and every node on that enclave name the id alone, so two
// specifications of one id that differ would leave open which attestation and worker protocol
// the nodes run under.
#pragma once

#include <cstdint>
#include <string_view>

#include "vob/base/error.hpp"
#include "vob/proto/messages/attestation.hpp"

namespace vob::models::enclave {

// Refuses the specification `id` given again with `protocol` and `attestation` when an earlier one
// of that id has another worker protocol or another attestation (compared decoded; `earlier` is
// null when the earlier attestation is not at hand, and then the protocols alone are compared):
// "Enclave specification '<id>' is given more than once with different contents".
error::Result<void> check_repeated(std::string_view id, std::uint32_t earlier_protocol,
                                   const proto::attestation::AttestationSpecification* earlier, std::uint32_t protocol,
                                   const proto::attestation::AttestationSpecification& attestation);

}  // namespace vob::models::enclave
