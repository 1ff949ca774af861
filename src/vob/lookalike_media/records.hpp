// The records of every lookalike-media version: the flat rooms of room versions 0 to 2, the
// stored computation (LookalikeMediaDcrComputeVN) and the creation input
// (CreateLookalikeMediaDcrComputeVN) of every compute version and the room configuration file
// "lm_dcr_config.json".
//
// Room versions 0 to 2 share their 19 members. Compute versions 1 and later add `enableDebugMode`
// and `modelEvaluation` to version 0's members, in the same places in the stored computation and in
// the creation input; so each is one template over the version number whose description lists
// the members the version has. Record names in reading errors come from the number; a member a
// version lacks stays at its default and is never read or written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "vob/json/json.hpp"
#include "vob/media/model_evaluation.hpp"
#include "vob/models/enclave_specification.hpp"
#include "vob/models/feature.hpp"
#include "vob/models/format_types.hpp"
#include "vob/version_frame/frame.hpp"

namespace vob::lookalike_media::records {

using models::format_types::v0::FormatType;
using models::format_types::v0::HashingAlgorithm;
using models::enclave::EnclaveSpecificationV0;

inline constexpr std::uint32_t default_rate_limit_window_seconds = 604800;  // seven days
inline constexpr std::uint32_t default_rate_limit_num_per_window = 10;

// The model-evaluation settings: the media families' one declaration.
using media::ModelEvaluationConfig;
using media::ModelEvaluationType;

// The content of "lm_dcr_config.json", which the enclave scripts read; only written.
struct LookalikeMediaDataRoomConfigV1 {
    std::optional<ModelEvaluationConfig> model_evaluation;
    std::optional<bool> enable_debug_mode;
};

constexpr auto describe(json::For<LookalikeMediaDataRoomConfigV1>) {
    using T = LookalikeMediaDataRoomConfigV1;
    return json::record<T>("LookalikeMediaDataRoomConfigV1", json::optional("modelEvaluation", &T::model_evaluation),
                           json::optional("enableDebugMode", &T::enable_debug_mode));
}

// The room's identity and its users by role, the first eight members of every room record,
// computation and creation input of the family.
template <class T>
constexpr auto identity_and_users() {
    return std::tuple{json::required("id", &T::id),
                      json::required("name", &T::name),
                      json::required("mainPublisherEmail", &T::main_publisher_email),
                      json::required("mainAdvertiserEmail", &T::main_advertiser_email),
                      json::required("publisherEmails", &T::publisher_emails),
                      json::required("advertiserEmails", &T::advertiser_emails),
                      json::required("observerEmails", &T::observer_emails),
                      json::required("agencyEmails", &T::agency_emails)};
}

// ----- rooms of versions 0 to 2 ----------------------------------------------------------------

template <unsigned V>
struct LookalikeMediaDataRoomLegacy {
    static constexpr unsigned version = V;
    std::string id;
    std::string name;
    std::string main_publisher_email;
    std::string main_advertiser_email;
    std::vector<std::string> publisher_emails;
    std::vector<std::string> advertiser_emails;
    std::vector<std::string> observer_emails;
    std::vector<std::string> agency_emails;
    bool enable_download_by_publisher = false;
    bool enable_download_by_advertiser = false;
    bool enable_download_by_agency = false;
    bool enable_overlap_insights = false;
    bool enable_audit_log_retrieval = false;
    bool enable_dev_computations = false;
    std::string authentication_root_certificate_pem;
    EnclaveSpecificationV0 driver_enclave_specification;
    EnclaveSpecificationV0 python_enclave_specification;
    FormatType matching_id_format{};
    std::optional<HashingAlgorithm> hash_matching_id_with;

    friend bool operator==(const LookalikeMediaDataRoomLegacy&, const LookalikeMediaDataRoomLegacy&) = default;
};

template <unsigned V>
constexpr auto describe(json::For<LookalikeMediaDataRoomLegacy<V>>) {
    using T = LookalikeMediaDataRoomLegacy<V>;
    return std::apply(
        [](auto... fields) {
            return json::record<T>(version_frame::numbered<"LookalikeMediaDataRoomV", V>, fields...);
        },
        std::tuple_cat(
            identity_and_users<T>(),
            std::tuple{json::required("enableDownloadByPublisher", &T::enable_download_by_publisher),
                       json::required("enableDownloadByAdvertiser", &T::enable_download_by_advertiser),
                       json::required("enableDownloadByAgency", &T::enable_download_by_agency),
                       json::required("enableOverlapInsights", &T::enable_overlap_insights),
                       json::required("enableAuditLogRetrieval", &T::enable_audit_log_retrieval),
                       json::required("enableDevComputations", &T::enable_dev_computations),
                       json::required("authenticationRootCertificatePem", &T::authentication_root_certificate_pem),
                       json::required("driverEnclaveSpecification", &T::driver_enclave_specification),
                       json::required("pythonEnclaveSpecification", &T::python_enclave_specification),
                       json::required("matchingIdFormat", &T::matching_id_format),
                       json::optional("hashMatchingIdWith", &T::hash_matching_id_with)}));
}

// ----- compute versions ------------------------------------------------------------------------

namespace detail {
inline constexpr auto window_default = [] { return default_rate_limit_window_seconds; };
inline constexpr auto num_default = [] { return default_rate_limit_num_per_window; };
}  // namespace detail

// The stored computation of a version 3 room.
template <unsigned V>
struct LookalikeMediaDcrCompute {
    static constexpr unsigned version = V;
    std::string id;
    std::string name;
    std::string main_publisher_email;
    std::string main_advertiser_email;
    std::vector<std::string> publisher_emails;
    std::vector<std::string> advertiser_emails;
    std::vector<std::string> observer_emails;
    std::vector<std::string> agency_emails;
    bool enable_debug_mode = false;  // versions 1 and later
    FormatType matching_id_format{};
    std::optional<HashingAlgorithm> hash_matching_id_with;
    std::optional<ModelEvaluationConfig> model_evaluation;  // versions 1 and later
    std::string authentication_root_certificate_pem;
    EnclaveSpecificationV0 driver_enclave_specification;
    EnclaveSpecificationV0 python_enclave_specification;
    std::uint32_t rate_limit_publish_data_window_seconds = default_rate_limit_window_seconds;
    std::uint32_t rate_limit_publish_data_num_per_window = default_rate_limit_num_per_window;

    friend bool operator==(const LookalikeMediaDcrCompute&, const LookalikeMediaDcrCompute&) = default;
};

template <unsigned V>
constexpr auto describe(json::For<LookalikeMediaDcrCompute<V>>) {
    using T = LookalikeMediaDcrCompute<V>;
    return std::apply(
        [](auto... fields) {
            return json::record<T>(version_frame::numbered<"LookalikeMediaDcrComputeV", V>, fields...);
        },
        std::tuple_cat(
            identity_and_users<T>(),
            version_frame::from_version<V, 1>(json::required("enableDebugMode", &T::enable_debug_mode)),
            std::tuple{json::required("matchingIdFormat", &T::matching_id_format),
                       json::optional("hashMatchingIdWith", &T::hash_matching_id_with)},
            version_frame::from_version<V, 1>(json::optional("modelEvaluation", &T::model_evaluation)),
            std::tuple{json::required("authenticationRootCertificatePem", &T::authentication_root_certificate_pem),
                       json::required("driverEnclaveSpecification", &T::driver_enclave_specification),
                       json::required("pythonEnclaveSpecification", &T::python_enclave_specification),
                       json::defaulted("rateLimitPublishDataWindowSeconds", &T::rate_limit_publish_data_window_seconds,
                                       detail::window_default),
                       json::defaulted("rateLimitPublishDataNumPerWindow", &T::rate_limit_publish_data_num_per_window,
                                       detail::num_default)}));
}

// The creation input of a version 3 room's computation; only read.
template <unsigned V>
struct CreateLookalikeMediaDcrCompute {
    static constexpr unsigned version = V;
    std::string id;
    std::string name;
    std::string main_publisher_email;
    std::string main_advertiser_email;
    std::vector<std::string> publisher_emails;
    std::vector<std::string> advertiser_emails;
    std::vector<std::string> observer_emails;
    std::vector<std::string> agency_emails;
    bool enable_audit_log_retrieval = false;
    bool enable_dev_computations = false;
    bool enable_debug_mode = false;                         // versions 1 and later
    std::optional<ModelEvaluationConfig> model_evaluation;  // versions 1 and later
    std::optional<bool> enable_rate_limiting_on_publish_dataset;
    std::optional<std::uint32_t> rate_limit_publish_data_window_seconds;
    std::optional<std::uint32_t> rate_limit_publish_data_num_per_window;
    std::string authentication_root_certificate_pem;
    EnclaveSpecificationV0 driver_enclave_specification;
    EnclaveSpecificationV0 python_enclave_specification;
    FormatType matching_id_format{};
    std::optional<HashingAlgorithm> hash_matching_id_with;
};

template <unsigned V>
constexpr auto describe(json::For<CreateLookalikeMediaDcrCompute<V>>) {
    using T = CreateLookalikeMediaDcrCompute<V>;
    return std::apply(
        [](auto... fields) {
            return json::record<T>(version_frame::numbered<"CreateLookalikeMediaDcrComputeV", V>, fields...);
        },
        std::tuple_cat(
            identity_and_users<T>(),
            std::tuple{json::required("enableAuditLogRetrieval", &T::enable_audit_log_retrieval),
                       json::required("enableDevComputations", &T::enable_dev_computations)},
            version_frame::from_version<V, 1>(json::required("enableDebugMode", &T::enable_debug_mode)),
            // Absent gives none, in the array form too (an array may end before it).
            version_frame::from_version<V, 1>(json::defaulted("modelEvaluation", &T::model_evaluation)),
            std::tuple{json::optional("enableRateLimitingOnPublishDataset", &T::enable_rate_limiting_on_publish_dataset),
                       json::optional("rateLimitPublishDataWindowSeconds", &T::rate_limit_publish_data_window_seconds),
                       json::optional("rateLimitPublishDataNumPerWindow", &T::rate_limit_publish_data_num_per_window),
                       json::required("authenticationRootCertificatePem", &T::authentication_root_certificate_pem),
                       json::required("driverEnclaveSpecification", &T::driver_enclave_specification),
                       json::required("pythonEnclaveSpecification", &T::python_enclave_specification),
                       json::required("matchingIdFormat", &T::matching_id_format),
                       json::optional("hashMatchingIdWith", &T::hash_matching_id_with)}));
}

// What creating a version 3 room makes of a computation's creation input: the room's parts.
template <unsigned V>
struct Created {
    std::vector<std::string> features;
    models::feature::Requirements consumes;
    LookalikeMediaDcrCompute<V> compute;
};

// The consumed datasets: the names of the dataset flags among a room's requirements.
struct RequirementList {
    std::vector<std::string> optional;
    std::vector<std::string> required;
};

constexpr auto describe(json::For<RequirementList>) {
    using T = RequirementList;
    return json::record<T>("RequirementList", json::required("optional", &T::optional),
                           json::required("required", &T::required));
}

}  // namespace vob::lookalike_media::records

// Each compute version's records are read and written by code compiled once, two versions to a
// slice that the build writes from the compute version directories v3/compute/v<N>/
// (cmake/parts/37-lookalike-media.cmake), so that no compiler process grows too large; here they
// are only declared.
#include "vob/lookalike_media/version_json.hpp"
