// Who takes part in a data-science room and under which attested enclaves its nodes run: the
// participants with their roles and the enclave specifications, shared by every version.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "vob/json/json.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science::shared {

// The user provides the dataset of the leaf node `node_id`.
struct DataOwnerPermission {
    std::string node_id;
    friend bool operator==(const DataOwnerPermission&, const DataOwnerPermission&) = default;
};

constexpr auto describe(json::For<DataOwnerPermission>) {
    return json::record<DataOwnerPermission>("DataOwnerPermission",
                                             json::required("nodeId", &DataOwnerPermission::node_id));
}

// The user may run the computation node `node_id` and retrieve its result.
struct AnalystPermission {
    std::string node_id;
    friend bool operator==(const AnalystPermission&, const AnalystPermission&) = default;
};

constexpr auto describe(json::For<AnalystPermission>) {
    return json::record<AnalystPermission>("AnalystPermission",
                                           json::required("nodeId", &AnalystPermission::node_id));
}

// A role without a node. Read from any object (its keys skipped) or an empty array; written {}.
struct ManagerPermission {
    friend bool operator==(const ManagerPermission&, const ManagerPermission&) = default;
};

constexpr auto describe(json::For<ManagerPermission>) {
    return json::record<ManagerPermission>("ManagerPermission");
}

// One role of a participant: {"dataOwner":{...}}, {"analyst":{...}} or {"manager":{}}.
struct ParticipantPermission : std::variant<DataOwnerPermission, AnalystPermission, ManagerPermission> {
    using variant::variant;
};

constexpr auto describe(json::For<ParticipantPermission>) {
    return json::tagged<ParticipantPermission>("ParticipantPermission",
                                               json::newtype<DataOwnerPermission>("dataOwner"),
                                               json::newtype<AnalystPermission>("analyst"),
                                               json::newtype<ManagerPermission>("manager"));
}

// A user of the room with the roles granted to that user (possibly none; order kept).
struct Participant {
    std::string user;
    std::vector<ParticipantPermission> permissions;
    friend bool operator==(const Participant&, const Participant&) = default;
};

constexpr auto describe(json::For<Participant>) {
    return json::record<Participant>("Participant", json::required("user", &Participant::user),
                                     json::required("permissions", &Participant::permissions));
}

// An enclave the room trusts. Nodes name it by `id`; `attestation_proto_base64` is the standard
// base64 of a length-delimited AttestationSpecification, kept as given and decoded only when a
// room is compiled.
struct EnclaveSpecification {
    std::string id;
    std::string attestation_proto_base64;
    std::uint32_t worker_protocol = 0;
    friend bool operator==(const EnclaveSpecification&, const EnclaveSpecification&) = default;
};

constexpr auto describe(json::For<EnclaveSpecification>) {
    using T = EnclaveSpecification;
    return json::record<T>("EnclaveSpecification", json::required("id", &T::id),
                           json::required("attestationProtoBase64", &T::attestation_proto_base64),
                           json::required("workerProtocol", &T::worker_protocol));
}

}  // namespace vob::data_science::shared

VOB_JSON_EXTERN(vob::data_science::shared::Participant);
VOB_JSON_EXTERN(vob::data_science::shared::EnclaveSpecification);
