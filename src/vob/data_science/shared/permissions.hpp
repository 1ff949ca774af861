// Two steps of every data-science configuration compile and commit compile: the permissions
// every participant holds whatever its role, and the configuration element of each enclave
// specification with the worker protocol the node compilers give the nodes that run on it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/shared/records/participants.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::data_science::shared {

// Worker protocol by enclave-specification id, filled by the enclave-specification step and
// consulted by the node compilers.
using WorkerProtocols = std::map<std::string, std::uint32_t>;

// The permissions every participant starts with: seven base permissions, then
// ExecuteDevelopmentComputePermission for a development room, then GenerateMergeSignature and
// MergeConfigurationCommit for an interactive room.
std::vector<proto::data_room::Permission> get_basic_permissions(bool development, bool interactive);

// Appends the element `specification.id` holding the decoded attestation specification and
// records its worker protocol. Fails, appending and recording nothing, when the base64 text or
// the length-delimited AttestationSpecification cannot be decoded, or when the id is known
// already with another worker protocol, or with another attestation in `elements` (the nodes on
// that id could not tell which enclave and protocol they run on). A repeated identical
// specification is appended again.
error::Result<void> add_enclave_specification_configuration_elements(
    EnclaveSpecification specification, std::vector<proto::data_room::ConfigurationElement>& elements,
    WorkerProtocols& protocols);

}  // namespace vob::data_science::shared
