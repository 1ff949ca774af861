// The records of every RA-vazev compute version: the creation request (CreateAbMediaVN) and the
// stored compute definition (AbMediaComputeVN) of versions 0 to 7, with the family's traits on
// the version frame.
//
// All eight compute definitions have the same 17 members and rules, and the creation requests of
// versions 0 and 1 have 26 members, those of versions 2 to 7 one more, `enableDropInvalidRows`
// (true when missing). So each is one template over the version number; the record names in
// reading errors ("struct AbMediaComputeV7", "struct CreateAbMediaV2 with 27 elements") come from
// the number. The versions' own names (v7::AbMediaComputeV7, ...) are aliases at the end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "vob/json/json.hpp"
#include "vob/media/model_evaluation.hpp"
#include "vob/media/records.hpp"
#include "vob/models/enclave_specification.hpp"
#include "vob/models/format_types.hpp"
#include "vob/version_frame/frame.hpp"
#include "vob/version_frame/json_instances.hpp"

// The model-evaluation settings are the media families' one declaration, used unchanged by every
// RA-vazev version (and copied into each room's "config.json").
namespace vob::ab_media::v0 {
using media::ModelEvaluationConfig;
using media::ModelEvaluationType;
}  // namespace vob::ab_media::v0

namespace vob::ab_media::records {

using format_types::v0::FormatType;
using format_types::v0::HashingAlgorithm;
using lookalike_media::v0::EnclaveSpecificationV0;
using v0::ModelEvaluationConfig;

inline constexpr unsigned latest_compute_version = 7;

// The family's traits for the version frame: compute versions 0 to 7, tagged "v0" to "v7".
struct Family {
    static constexpr std::string_view name = "RA-vazev";
    static constexpr std::string_view upgraded = "RA-vazev compute definitions";
    static constexpr unsigned oldest = 0;
    static constexpr unsigned latest = latest_compute_version;
    static constexpr std::array<std::string_view, 8> tags{"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7"};
    // The stored compute definitions: the media families' shared record, listing data partners
    // in every version.
    static constexpr std::array<std::string_view, 8> compute_names{
        "AbMediaComputeV0", "AbMediaComputeV1", "AbMediaComputeV2", "AbMediaComputeV3",
        "AbMediaComputeV4", "AbMediaComputeV5", "AbMediaComputeV6", "AbMediaComputeV7"};
    static constexpr unsigned data_partners_from = 0;
};

using media::records::next_version;
inline constexpr std::array<std::string_view, 8> create_names{
    "CreateAbMediaV0", "CreateAbMediaV1", "CreateAbMediaV2", "CreateAbMediaV3",
    "CreateAbMediaV4", "CreateAbMediaV5", "CreateAbMediaV6", "CreateAbMediaV7"};

// The stored compute definition of version V: the creation request without its switches.
template <unsigned V>
using AbMediaComputeRecord = media::records::Compute<Family, V>;

namespace detail {
inline constexpr auto drop_invalid_rows_default = [] { return true; };
}  // namespace detail

// The creation request of version V; only read. `enable_drop_invalid_rows` exists from version 2
// on (a version 0 or 1 request leaves it true and never reads it).
template <unsigned V>
struct CreateAbMediaRecord {
    static constexpr unsigned version = V;
    std::string id;
    std::string name;
    std::string main_publisher_email;
    std::string main_advertiser_email;
    std::vector<std::string> publisher_emails;
    std::vector<std::string> advertiser_emails;
    std::vector<std::string> observer_emails;
    std::vector<std::string> agency_emails;
    std::optional<std::vector<std::string>> data_partner_emails;
    bool enable_debug_mode = false;
    bool enable_insights = false;
    bool enable_lookalike_audiences = false;
    bool enable_remarketing = false;
    bool enable_data_partner = false;
    bool enable_hide_absolute_values_from_insights = false;
    bool enable_rule_based_audiences = false;
    bool enable_drop_invalid_rows = true;  // versions 2 to 7
    std::optional<ModelEvaluationConfig> model_evaluation;
    std::optional<bool> enable_rate_limiting_on_publish_dataset;
    std::optional<std::uint32_t> rate_limit_publish_data_window_seconds;
    std::optional<std::uint32_t> rate_limit_publish_data_num_per_window;
    std::optional<bool> enable_advertiser_audience_download;
    std::string authentication_root_certificate_pem;
    EnclaveSpecificationV0 driver_enclave_specification;
    EnclaveSpecificationV0 python_enclave_specification;
    FormatType matching_id_format{};
    std::optional<HashingAlgorithm> hash_matching_id_with;

    friend bool operator==(const CreateAbMediaRecord&, const CreateAbMediaRecord&) = default;
};

template <unsigned V>
constexpr auto describe(json::For<CreateAbMediaRecord<V>>) {
    using T = CreateAbMediaRecord<V>;
    // Versions 0 and 1 need every element of the array form; from version 2 a short array ends
    // with `enableDropInvalidRows` true and no model evaluation.
    const auto later = [] {
        if constexpr (V >= 2) {
            return std::tuple{json::defaulted("enableDropInvalidRows", &T::enable_drop_invalid_rows,
                                              detail::drop_invalid_rows_default),
                              json::defaulted("modelEvaluation", &T::model_evaluation)};
        } else {
            return std::tuple{json::optional("modelEvaluation", &T::model_evaluation)};
        }
    }();
    return std::apply(
        [](auto... fields) { return json::record<T>(create_names[V], fields...); },
        std::tuple_cat(
            std::tuple{json::required("id", &T::id), json::required("name", &T::name),
                       json::required("mainPublisherEmail", &T::main_publisher_email),
                       json::required("mainAdvertiserEmail", &T::main_advertiser_email),
                       json::required("publisherEmails", &T::publisher_emails),
                       json::required("advertiserEmails", &T::advertiser_emails),
                       json::required("observerEmails", &T::observer_emails),
                       json::required("agencyEmails", &T::agency_emails),
                       json::optional("dataPartnerEmails", &T::data_partner_emails),
                       json::required("enableDebugMode", &T::enable_debug_mode),
                       json::required("enableInsights", &T::enable_insights),
                       json::required("enableLookalikeAudiences", &T::enable_lookalike_audiences),
                       json::required("enableRemarketing", &T::enable_remarketing),
                       json::required("enableDataPartner", &T::enable_data_partner),
                       json::required("enableHideAbsoluteValuesFromInsights",
                                      &T::enable_hide_absolute_values_from_insights),
                       json::required("enableRuleBasedAudiences", &T::enable_rule_based_audiences)},
            later,
            std::tuple{
                json::optional("enableRateLimitingOnPublishDataset", &T::enable_rate_limiting_on_publish_dataset),
                json::optional("rateLimitPublishDataWindowSeconds", &T::rate_limit_publish_data_window_seconds),
                json::optional("rateLimitPublishDataNumPerWindow", &T::rate_limit_publish_data_num_per_window),
                json::optional("enableAdvertiserAudienceDownload", &T::enable_advertiser_audience_download),
                json::required("authenticationRootCertificatePem", &T::authentication_root_certificate_pem),
                json::required("driverEnclaveSpecification", &T::driver_enclave_specification),
                json::required("pythonEnclaveSpecification", &T::python_enclave_specification),
                json::required("matchingIdFormat", &T::matching_id_format),
                json::optional("hashMatchingIdWith", &T::hash_matching_id_with)}));
}

// The compute definition a creation request describes, whatever its version: the 17 common
// members moved over, the rate limits filled with their defaults when the request has none.
// The creation of every version builds its compute definition with it.
template <unsigned V>
AbMediaComputeRecord<V> compute_of(CreateAbMediaRecord<V>& r) {
    return media::records::compute_of<AbMediaComputeRecord<V>>(r);
}

// A version on the version frame: its records and the upgrade from the previous version. What a
// version does with them (create, compile) is its hook in vob/ab_media/versions.hpp.
template <unsigned N>
struct Version {
    static constexpr unsigned number = N;
    using Compute = AbMediaComputeRecord<N>;
    using Create = CreateAbMediaRecord<N>;

    static Compute upgrade(AbMediaComputeRecord<N - 1> previous)
        requires(N > 0)
    {
        return next_version(std::move(previous));
    }
};

using Versions = version_frame::VersionList<Family, Version<0>, Version<1>, Version<2>, Version<3>, Version<4>,
                                            Version<5>, Version<6>, Version<7>>;

// The version-tagged values: a compute definition and a creation request of any version, read
// and written as {"<tag>": <the version's record>}.
template <class V>
using ComputeOf = typename V::Compute;
template <class V>
using CreateOf = typename V::Create;

template <class List>
constexpr auto describe(json::For<version_frame::Tagged<ComputeOf, List>>) {
    return version_frame::tagged_json<version_frame::Tagged<ComputeOf, List>>("AbMediaCompute");
}
template <class List>
constexpr auto describe(json::For<version_frame::Tagged<CreateOf, List>>) {
    return version_frame::tagged_json<version_frame::Tagged<CreateOf, List>>("CreateAbMediaDcr");
}

}  // namespace vob::ab_media::records

// The records under their versions' names.
namespace vob::ab_media::v0 {
using AbMediaComputeV0 = records::AbMediaComputeRecord<0>;
using CreateAbMediaV0 = records::CreateAbMediaRecord<0>;
}  // namespace vob::ab_media::v0
namespace vob::ab_media::v1 {
using AbMediaComputeV1 = records::AbMediaComputeRecord<1>;
using CreateAbMediaV1 = records::CreateAbMediaRecord<1>;
}  // namespace vob::ab_media::v1
namespace vob::ab_media::v2 {
using AbMediaComputeV2 = records::AbMediaComputeRecord<2>;
using CreateAbMediaV2 = records::CreateAbMediaRecord<2>;
}  // namespace vob::ab_media::v2
namespace vob::ab_media::v3 {
using AbMediaComputeV3 = records::AbMediaComputeRecord<3>;
using CreateAbMediaV3 = records::CreateAbMediaRecord<3>;
}  // namespace vob::ab_media::v3
namespace vob::ab_media::v4 {
using AbMediaComputeV4 = records::AbMediaComputeRecord<4>;
using CreateAbMediaV4 = records::CreateAbMediaRecord<4>;
}  // namespace vob::ab_media::v4
namespace vob::ab_media::v5 {
using AbMediaComputeV5 = records::AbMediaComputeRecord<5>;
using CreateAbMediaV5 = records::CreateAbMediaRecord<5>;
}  // namespace vob::ab_media::v5
namespace vob::ab_media::v6 {
using AbMediaComputeV6 = records::AbMediaComputeRecord<6>;
using CreateAbMediaV6 = records::CreateAbMediaRecord<6>;
}  // namespace vob::ab_media::v6
namespace vob::ab_media::v7 {
using AbMediaComputeV7 = records::AbMediaComputeRecord<7>;
using CreateAbMediaV7 = records::CreateAbMediaRecord<7>;
}  // namespace vob::ab_media::v7

// Each version's records are read and written by code compiled once, in records/vN.cpp.
VOB_JSON_EXTERN(vob::ab_media::v0::AbMediaComputeV0);
VOB_JSON_EXTERN(vob::ab_media::v0::CreateAbMediaV0);
VOB_JSON_EXTERN(vob::ab_media::v1::AbMediaComputeV1);
VOB_JSON_EXTERN(vob::ab_media::v1::CreateAbMediaV1);
VOB_JSON_EXTERN(vob::ab_media::v2::AbMediaComputeV2);
VOB_JSON_EXTERN(vob::ab_media::v2::CreateAbMediaV2);
VOB_JSON_EXTERN(vob::ab_media::v3::AbMediaComputeV3);
VOB_JSON_EXTERN(vob::ab_media::v3::CreateAbMediaV3);
VOB_JSON_EXTERN(vob::ab_media::v4::AbMediaComputeV4);
VOB_JSON_EXTERN(vob::ab_media::v4::CreateAbMediaV4);
VOB_JSON_EXTERN(vob::ab_media::v5::AbMediaComputeV5);
VOB_JSON_EXTERN(vob::ab_media::v5::CreateAbMediaV5);
VOB_JSON_EXTERN(vob::ab_media::v6::AbMediaComputeV6);
VOB_JSON_EXTERN(vob::ab_media::v6::CreateAbMediaV6);
VOB_JSON_EXTERN(vob::ab_media::v7::AbMediaComputeV7);
VOB_JSON_EXTERN(vob::ab_media::v7::CreateAbMediaV7);
