// The records of every data-lab compute version: the stored compute definition
// (DataLabComputeVN) and the creation request (CreateDataLabComputeVN) of every version, and
// the data lab's own enclave specification.
//
// All compute definitions have the same nine members; they differ only in their name,
// which reading errors carry. Creation requests grow: versions 0 and 1 have eleven members,
// versions 2 and 3 add "hasSegments", versions 4 to 6 "forceSparkValidation" (default false),
// versions 7 and later "dropInvalidRows" (default true). So each is one template over the version
// number whose description lists the members the version has; a member a version lacks stays at
// its default and is never read, and a request that carries it anyway is read with it skipped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "vob/data_lab/version_numbers.hpp"
#include "vob/json/json.hpp"
#include "vob/models/format_types.hpp"
#include "vob/version_frame/frame.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_lab {

// An enclave a data lab's nodes run on. Its own type, although the media families' enclave
// specification has the same JSON shape.
struct EnclaveSpecification {
    std::string id;
    // Standard base64 of a length-delimited AttestationSpecification; decoded only by compile.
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

}  // namespace vob::data_lab

namespace vob::data_lab::records {

using models::format_types::v0::FormatType;
using models::format_types::v0::HashingAlgorithm;

// The family's traits for the version frame: every compute version, tagged "v" and its number.
// Data labs are never upgraded.
struct Family {
    static constexpr std::string_view name = "data-lab";
    static constexpr std::string_view upgraded = "Data-lab compute definitions";
    static constexpr unsigned oldest = oldest_version;
    static constexpr unsigned latest = latest_version;
    static constexpr version_frame::TaggedNames tagged_names{.compute = "DataLabCompute", .create = "CreateDataLab"};
};

// The first version whose creation request has each optional switch.
inline constexpr unsigned has_segments_from = 2;
inline constexpr unsigned force_spark_validation_from = 4;
inline constexpr unsigned drop_invalid_rows_from = 7;

// The stored compute definition of version V. Nothing is checked when it is read: any text, any
// number of embeddings and enclave specifications that do not decode are kept as given.
template <unsigned V>
struct DataLabCompute {
    static constexpr unsigned version = V;
    std::string id;
    std::string name;
    std::string publisher_email;
    std::uint64_t num_embeddings = 0;
    FormatType matching_id_format{};
    std::optional<HashingAlgorithm> matching_id_hashing_algorithm;
    std::string authentication_root_certificate_pem;
    EnclaveSpecification driver_enclave_specification;
    EnclaveSpecification python_enclave_specification;

    friend bool operator==(const DataLabCompute&, const DataLabCompute&) = default;
};

template <unsigned V>
constexpr auto describe(json::For<DataLabCompute<V>>) {
    using T = DataLabCompute<V>;
    return json::record<T>(version_frame::numbered<"DataLabComputeV", V>, json::required("id", &T::id), json::required("name", &T::name),
                           json::required("publisherEmail", &T::publisher_email),
                           json::required("numEmbeddings", &T::num_embeddings),
                           json::required("matchingIdFormat", &T::matching_id_format),
                           json::optional("matchingIdHashingAlgorithm", &T::matching_id_hashing_algorithm),
                           json::required("authenticationRootCertificatePem", &T::authentication_root_certificate_pem),
                           json::required("driverEnclaveSpecification", &T::driver_enclave_specification),
                           json::required("pythonEnclaveSpecification", &T::python_enclave_specification));
}

// The creation request of version V; only read. Members a version lacks keep the values that
// version behaves as: no separate segments switch before version 2 (segments are always
// there), no forced Spark validation before version 4, no dropping of invalid rows before
// version 7.
template <unsigned V>
struct CreateDataLabCompute {
    static constexpr unsigned version = V;
    std::string id;
    std::string name;
    std::string publisher_email;
    bool has_segments = true;  // versions 2 and later
    bool has_demographics = false;
    bool has_embeddings = false;
    std::uint64_t num_embeddings = 0;
    FormatType matching_id_format{};
    std::optional<HashingAlgorithm> matching_id_hashing_algorithm;
    std::string authentication_root_certificate_pem;
    EnclaveSpecification driver_enclave_specification;
    EnclaveSpecification python_enclave_specification;
    bool force_spark_validation = false;  // versions 4 and later
    bool drop_invalid_rows = false;       // versions 7 and later, where an absent member means true
};

namespace detail {
inline constexpr auto default_false = [] { return false; };
inline constexpr auto default_true = [] { return true; };
}  // namespace detail

template <unsigned V>
constexpr auto describe(json::For<CreateDataLabCompute<V>>) {
    using T = CreateDataLabCompute<V>;
    return std::apply(
        [](auto... fields) { return json::record<T>(version_frame::numbered<"CreateDataLabComputeV", V>, fields...); },
        std::tuple_cat(
            std::tuple{json::required("id", &T::id), json::required("name", &T::name),
                       json::required("publisherEmail", &T::publisher_email)},
            version_frame::from_version<V, has_segments_from>(json::required("hasSegments", &T::has_segments)),
            std::tuple{json::required("hasDemographics", &T::has_demographics),
                       json::required("hasEmbeddings", &T::has_embeddings),
                       json::required("numEmbeddings", &T::num_embeddings),
                       json::required("matchingIdFormat", &T::matching_id_format),
                       json::optional("matchingIdHashingAlgorithm", &T::matching_id_hashing_algorithm),
                       json::required("authenticationRootCertificatePem", &T::authentication_root_certificate_pem),
                       json::required("driverEnclaveSpecification", &T::driver_enclave_specification),
                       json::required("pythonEnclaveSpecification", &T::python_enclave_specification)},
            version_frame::from_version<V, force_spark_validation_from>(
                json::defaulted("forceSparkValidation", &T::force_spark_validation, detail::default_false)),
            version_frame::from_version<V, drop_invalid_rows_from>(
                json::defaulted("dropInvalidRows", &T::drop_invalid_rows, detail::default_true))));
}

}  // namespace vob::data_lab::records

// Each version's records are read and written by code compiled once, four versions to a slice
// that the build writes from the version directories (cmake/parts/60-data-lab.cmake), so that no
// compiler process grows too large; here they are only declared. So is the enclave
// specification's, compiled in graph/graph.cpp.
#include "vob/data_lab/version_json.hpp"
VOB_JSON_EXTERN(vob::data_lab::EnclaveSpecification);
