// The enclave specification of the media families (media insights, RA-vazev, lookalike media and
// the compute definition they share), declared once here and used unchanged by every version.
#pragma once

#include <cstdint>
#include <string>

#include "vob/json/json.hpp"

namespace vob::models::enclave {

struct EnclaveSpecificationV0 {
    std::string id;
    // Standard base64 of a length-delimited AttestationSpecification; checked only when a room
    // is compiled.
    std::string attestation_proto_base64;
    std::uint32_t worker_protocol = 0;

    friend bool operator==(const EnclaveSpecificationV0&, const EnclaveSpecificationV0&) = default;
};

constexpr auto describe(json::For<EnclaveSpecificationV0>) {
    using T = EnclaveSpecificationV0;
    return json::record<T>("EnclaveSpecificationV0", json::required("id", &T::id),
                           json::required("attestationProtoBase64", &T::attestation_proto_base64),
                           json::required("workerProtocol", &T::worker_protocol));
}

}  // namespace vob::models::enclave
