// Identity endorsements: certificates of the platform's identity enclave, carried inside the
// caller's UserAuth and in endorsement responses. The compiler only passes them on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vob/proto/describe.hpp"

namespace vob::proto::identity_endorsement {

struct EnclaveEndorsement {
    std::string endorsement_certificate_der{};  // bytes
    friend bool operator==(const EnclaveEndorsement&, const EnclaveEndorsement&) = default;
};

struct EnclaveEndorsements {
    std::optional<EnclaveEndorsement> personal_pki{};
    std::optional<EnclaveEndorsement> qj_pki{};
    std::optional<EnclaveEndorsement> dcr_secret{};
    friend bool operator==(const EnclaveEndorsements&, const EnclaveEndorsements&) = default;
};

struct PkiEndorsementResponse {
    std::optional<EnclaveEndorsement> pki_endorsement{};
    friend bool operator==(const PkiEndorsementResponse&, const PkiEndorsementResponse&) = default;
};

struct DcrSecretEndorsementResponse {
    std::optional<EnclaveEndorsement> dcr_secret_endorsement{};
    std::string dcr_secret_id{};  // bytes
    friend bool operator==(const DcrSecretEndorsementResponse&, const DcrSecretEndorsementResponse&) = default;
};

struct EndorsementResponse {
    std::variant<std::monostate, PkiEndorsementResponse, DcrSecretEndorsementResponse> endorsement_response{};
    friend bool operator==(const EndorsementResponse&, const EndorsementResponse&) = default;
};

}  // namespace vob::proto::identity_endorsement

namespace vob::proto {

template <> struct Describe<identity_endorsement::EnclaveEndorsement> {
    using M = identity_endorsement::EnclaveEndorsement;
    static constexpr std::string_view name = "EnclaveEndorsement";
    static constexpr auto fields = field_list(bytes(1, "endorsement_certificate_der", &M::endorsement_certificate_der));
};

template <> struct Describe<identity_endorsement::EnclaveEndorsements> {
    using M = identity_endorsement::EnclaveEndorsements;
    static constexpr std::string_view name = "EnclaveEndorsements";
    static constexpr auto fields = field_list(
        message(1, "personal_pki", &M::personal_pki),
        message(2, "qj_pki", &M::qj_pki),
        message(3, "dcr_secret", &M::dcr_secret));
};

template <> struct Describe<identity_endorsement::PkiEndorsementResponse> {
    using M = identity_endorsement::PkiEndorsementResponse;
    static constexpr std::string_view name = "PkiEndorsementResponse";
    static constexpr auto fields = field_list(message(1, "pki_endorsement", &M::pki_endorsement));
};

template <> struct Describe<identity_endorsement::DcrSecretEndorsementResponse> {
    using M = identity_endorsement::DcrSecretEndorsementResponse;
    static constexpr std::string_view name = "DcrSecretEndorsementResponse";
    static constexpr auto fields = field_list(
        message(1, "dcr_secret_endorsement", &M::dcr_secret_endorsement),
        bytes(2, "dcr_secret_id", &M::dcr_secret_id));
};

template <> struct Describe<identity_endorsement::EndorsementResponse> {
    using M = identity_endorsement::EndorsementResponse;
    static constexpr std::string_view name = "EndorsementResponse";
    static constexpr auto fields = field_list(
        oneof("endorsement_response", &M::endorsement_response, case_message(2, "PkiEndorsementResponse"),
              case_message(3, "DcrSecretEndorsementResponse")));
};

}  // namespace vob::proto
