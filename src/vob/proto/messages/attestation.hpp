// Attestation specifications of the platform: which enclaves a room trusts. The compiler only
// decodes them from enclave specifications and places them into rooms unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vob/proto/describe.hpp"
#include "vob/proto/error.hpp"

namespace vob::proto::attestation {

// Its table numbers the members 1 to 5 in member order; the two byte strings and three flags have
// no presence, so each is written only when not empty or false, and a default value encodes to no
// bytes.
struct AttestationSpecificationIntelEpid {
    std::string mrenclave{};        // bytes
    std::string ias_root_ca_der{};  // bytes
    bool accept_debug = false;
    bool accept_group_out_of_date = false;
    bool accept_configuration_needed = false;
    friend bool operator==(const AttestationSpecificationIntelEpid&, const AttestationSpecificationIntelEpid&) = default;
};

// Same layout as AttestationSpecificationIntelEpid with a sixth flag, accept_revoked, as field 6;
// all members are singular without presence, so defaults are left out on encoding.
struct AttestationSpecificationIntelDcap {
    std::string mrenclave{};         // bytes
    std::string dcap_root_ca_der{};  // bytes
    bool accept_debug = false;
    bool accept_out_of_date = false;
    bool accept_configuration_needed = false;
    bool accept_revoked = false;
    friend bool operator==(const AttestationSpecificationIntelDcap&, const AttestationSpecificationIntelDcap&) = default;
};

// Five byte strings numbered 1 to 5 in member order, so pcr8 is field 5 in the table.
struct AttestationSpecificationAwsNitro {
    std::string nitro_root_ca_der{};  // bytes
    std::string pcr0{};               // bytes
    std::string pcr1{};               // bytes
    std::string pcr2{};               // bytes
    std::string pcr8{};               // bytes
    friend bool operator==(const AttestationSpecificationAwsNitro&, const AttestationSpecificationAwsNitro&) = default;
};

// authorized_chip_ids is the one repeated field here: every element is written as its own field 4
// entry, in vector order.
struct AttestationSpecificationAmdSnp {
    std::string amd_ark_der{};                       // bytes
    std::string measurement{};                       // bytes
    std::string roughtime_pub_key{};                 // bytes
    std::vector<std::string> authorized_chip_ids{};  // bytes
    std::string kelvarion_der{};                     // bytes
    friend bool operator==(const AttestationSpecificationAmdSnp&, const AttestationSpecificationAmdSnp&) = default;
};

// Extends the DCAP flag set with isvprodid, field 7, a uint32 written only when nonzero, and
// sigstore_root_olpc_json, field 8, held as bytes.
struct AttestationSpecificationIntelDcapMrsigner {
    std::string mrsigner{};          // bytes
    std::string dcap_root_ca_der{};  // bytes
    bool accept_debug = false;
    bool accept_out_of_date = false;
    bool accept_configuration_needed = false;
    bool accept_revoked = false;
    std::uint32_t isvprodid = 0;
    std::string sigstore_root_olpc_json{};  // bytes
    friend bool operator==(const AttestationSpecificationIntelDcapMrsigner&, const AttestationSpecificationIntelDcapMrsigner&) = default;
};

struct AttestationSpecification {
    // Boxed, so that the specification is small whichever enclave it describes (box.hpp).
    using Variant = std::variant<std::monostate, Box<AttestationSpecificationIntelEpid>, Box<AttestationSpecificationIntelDcap>,
                                 Box<AttestationSpecificationAwsNitro>, Box<AttestationSpecificationAmdSnp>,
                                 Box<AttestationSpecificationIntelDcapMrsigner>>;
    // Defaults to std::monostate; oneof() static_asserts one case per alternative after it and Box
    // only around message cases, which all five are.
    Variant attestation_specification{};
    friend bool operator==(const AttestationSpecification&, const AttestationSpecification&) = default;
};

// The length-delimited AttestationSpecification of an enclave specification (already
// base64-decoded); bytes after the message are ignored.
DecodeResult<AttestationSpecification> decode_attestation_specification(std::string_view bytes);

}  // namespace vob::proto::attestation

namespace vob::proto {

// The name is what decode errors and debug text report; the fields are listed in the order they
// are written.
template <> struct Describe<attestation::AttestationSpecificationIntelEpid> {
    using M = attestation::AttestationSpecificationIntelEpid;
    static constexpr std::string_view name = "AttestationSpecificationIntelEpid";
    // bytes() accepts only std::string or std::string_view members and boolean() only bool, so a
    // mismatched member type fails to compile here.
    static constexpr auto fields = field_list(
        bytes(1, "mrenclave", &M::mrenclave),
        bytes(2, "ias_root_ca_der", &M::ias_root_ca_der),
        boolean(3, "accept_debug", &M::accept_debug),
        boolean(4, "accept_group_out_of_date", &M::accept_group_out_of_date),
        boolean(5, "accept_configuration_needed", &M::accept_configuration_needed));
};

template <> struct Describe<attestation::AttestationSpecificationIntelDcap> {
    using M = attestation::AttestationSpecificationIntelDcap;
    static constexpr std::string_view name = "AttestationSpecificationIntelDcap";
    static constexpr auto fields = field_list(
        bytes(1, "mrenclave", &M::mrenclave),
        bytes(2, "dcap_root_ca_der", &M::dcap_root_ca_der),
        boolean(3, "accept_debug", &M::accept_debug),
        boolean(4, "accept_out_of_date", &M::accept_out_of_date),
        boolean(5, "accept_configuration_needed", &M::accept_configuration_needed),
        boolean(6, "accept_revoked", &M::accept_revoked));
};

// Every member is a byte string, so a message with all five empty encodes to zero bytes.
template <> struct Describe<attestation::AttestationSpecificationAwsNitro> {
    using M = attestation::AttestationSpecificationAwsNitro;
    static constexpr std::string_view name = "AttestationSpecificationAwsNitro";
    static constexpr auto fields = field_list(
        bytes(1, "nitro_root_ca_der", &M::nitro_root_ca_der),
        bytes(2, "pcr0", &M::pcr0),
        bytes(3, "pcr1", &M::pcr1),
        bytes(4, "pcr2", &M::pcr2),
        bytes(5, "pcr8", &M::pcr8));
};

template <> struct Describe<attestation::AttestationSpecificationAmdSnp> {
    using M = attestation::AttestationSpecificationAmdSnp;
    static constexpr std::string_view name = "AttestationSpecificationAmdSnp";
    // Field 4 is declared with bytes() over a std::vector, which ScalarField allows only for text
    // and byte kinds.
    static constexpr auto fields = field_list(
        bytes(1, "amd_ark_der", &M::amd_ark_der),
        bytes(2, "measurement", &M::measurement),
        bytes(3, "roughtime_pub_key", &M::roughtime_pub_key),
        bytes(4, "authorized_chip_ids", &M::authorized_chip_ids),
        bytes(5, "kelvarion_der", &M::kelvarion_der));
};

template <> struct Describe<attestation::AttestationSpecificationIntelDcapMrsigner> {
    using M = attestation::AttestationSpecificationIntelDcapMrsigner;
    static constexpr std::string_view name = "AttestationSpecificationIntelDcapMrsigner";
    // uint32() requires the member to be exactly std::uint32_t, as isvprodid is.
    static constexpr auto fields = field_list(
        bytes(1, "mrsigner", &M::mrsigner),
        bytes(2, "dcap_root_ca_der", &M::dcap_root_ca_der),
        boolean(3, "accept_debug", &M::accept_debug),
        boolean(4, "accept_out_of_date", &M::accept_out_of_date),
        boolean(5, "accept_configuration_needed", &M::accept_configuration_needed),
        boolean(6, "accept_revoked", &M::accept_revoked),
        uint32(7, "isvprodid", &M::isvprodid),
        bytes(8, "sigstore_root_olpc_json", &M::sigstore_root_olpc_json));
};

template <> struct Describe<attestation::AttestationSpecification> {
    using M = attestation::AttestationSpecification;
    static constexpr std::string_view name = "AttestationSpecification";
    // The single oneof stands at the place of its lowest number, 1; case names such as IntelEpid
    // are what debug text shows, not the C++ type names.
    static constexpr auto fields = field_list(
        oneof("attestation_specification", &M::attestation_specification, case_message(1, "IntelEpid"),
              case_message(2, "IntelDcap"), case_message(3, "AwsNitro"), case_message(4, "AmdSnp"),
              case_message(5, "IntelDcapMrsigner")));
};

}  // namespace vob::proto
