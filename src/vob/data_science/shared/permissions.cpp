/*
 * Builds the permissions every participant starts with, and turns one enclave specification into a
 * configuration element after checking it against any earlier specification with the same id. Both
 * decoding steps and the repeat check return before elements or protocols are touched, so a
 * failure leaves them as they were.
 */
#include "vob/data_science/shared/permissions.hpp"

#include <utility>

#include "vob/base/base64.hpp"
#include "vob/models/repeated_enclave.hpp"
#include "vob/proto/messages/attestation.hpp"

namespace vob::data_science::shared {
namespace {

namespace pb = proto::data_room;

// The attestation specification of the last element named `id`, if any.
const proto::attestation::AttestationSpecification* attestation_named(const std::vector<pb::ConfigurationElement>& elements,
                                                                      const std::string& id) {
    // Walks from the end, so the most recently appended element with this id wins. Elements with
    // the id that hold something other than an attestation are passed over.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (it->id != id) continue;
        if (const auto* attestation = proto::get_if<proto::attestation::AttestationSpecification>(&it->element)) {
            return attestation;
        }
    }
    return nullptr;
}

}  // namespace

std::vector<pb::Permission> get_basic_permissions(bool development, bool interactive) {
    std::vector<pb::Permission> permissions;
    // Ten is the most the vector can hold: seven base permissions, one for development and two for
    // interactive.
    permissions.reserve(10);
    permissions.push_back({pb::RetrieveDataRoomStatusPermission{}});
    permissions.push_back({pb::RetrieveAuditLogPermission{}});
    permissions.push_back({pb::RetrieveDataRoomPermission{}});
    permissions.push_back({pb::RetrievePublishedDatasetsPermission{}});
    permissions.push_back({pb::DryRunPermission{}});
    permissions.push_back({pb::CasAuxiliaryStatePermission{}});
    permissions.push_back({pb::ReadAuxiliaryStatePermission{}});
    if (development) permissions.push_back({pb::ExecuteDevelopmentComputePermission{}});
    if (interactive) {
        permissions.push_back({pb::GenerateMergeSignaturePermission{}});
        permissions.push_back({pb::MergeConfigurationCommitPermission{}});
    }
    return permissions;
}

error::Result<void> add_enclave_specification_configuration_elements(EnclaveSpecification specification,
                                                                     std::vector<pb::ConfigurationElement>& elements,
                                                                     WorkerProtocols& protocols) {
    auto bytes = base::decode_base64(specification.attestation_proto_base64);
    if (!bytes) {
        return error::fail("Failed to decode base64 attestation spec '" + specification.id + "': " +
                           bytes.error().message());
    }
    auto attestation = proto::attestation::decode_attestation_specification(*bytes);
    if (!attestation) {
        return error::fail("Failed to decode attestation spec '" + specification.id + "': " +
                           attestation.error().display());
    }
    // Only an id already recorded is checked, against its recorded protocol and the last
    // attestation under that id, which may be null.
    if (const auto known = protocols.find(specification.id); known != protocols.end()) {
        auto repeated = models::enclave::check_repeated(specification.id, known->second, attestation_named(elements, specification.id),
                                                specification.worker_protocol, *attestation);
        if (!repeated) return repeated;
    }
    // Reached only after any repeat check has passed; the id's protocol is overwritten with the
    // new one.
    protocols.insert_or_assign(specification.id, specification.worker_protocol);
    // The specification was taken by value, so its id moves into the element.
    elements.push_back({std::move(specification.id), std::move(*attestation)});
    return {};
}

}  // namespace vob::data_science::shared
