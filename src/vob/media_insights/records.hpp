// The records of every media-insights compute version: the creation request (CreateMediaInsightsVN)
// and the stored compute definition (MediaInsightsComputeVN) of versions 0 to 5.
//
// The versions share their members: compute definitions of versions 0 and 1 have sixteen,
// versions 2 to 5 add `dataPartnerEmails`; creation requests grow from version 0 (21 members)
// by `hideAbsoluteValuesFromInsights` (version 1), the data-partner members and the advertiser
// download switch (version 2) and `enableExclusionTargeting` (versions 3 to 5). So each is one
// template over the version number whose description lists the members the version has; the
// record names in reading errors come from the number. A member a version lacks stays at its
// default and is never read or written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vob/json/json.hpp"
#include "vob/media/records.hpp"
#include "vob/media_insights/v0/model_evaluation.hpp"
#include "vob/models/enclave_specification.hpp"
#include "vob/models/consumer_requirements.hpp"
#include "vob/models/format_types.hpp"
#include "vob/version_frame/frame.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::media_insights::records {

using format_types::v0::FormatType;
using format_types::v0::HashingAlgorithm;
using lookalike_media::v0::EnclaveSpecificationV0;
using v0::ModelEvaluationConfig;

inline constexpr unsigned latest_compute_version = 5;

// The family's traits for the version frame: compute versions 0 to 5, tagged "v0" to "v5".
struct Family {
    static constexpr std::string_view name = "media-insights";
    static constexpr std::string_view upgraded = "Media-insights compute definitions";
    static constexpr unsigned oldest = 0;
    static constexpr unsigned latest = latest_compute_version;
    static constexpr std::array<std::string_view, 6> tags{"v0", "v1", "v2", "v3", "v4", "v5"};
    // The stored compute definitions: the media families' shared record, listing data partners
    // from version 2 on.
    static constexpr std::array<std::string_view, 6> compute_names{
        "MediaInsightsComputeV0", "MediaInsightsComputeV1", "MediaInsightsComputeV2",
        "MediaInsightsComputeV3", "MediaInsightsComputeV4", "MediaInsightsComputeV5"};
    static constexpr unsigned data_partners_from = 2;
};

using media::records::default_rate_limit_num_per_window;
using media::records::default_rate_limit_window_seconds;
using media::records::next_version;
inline constexpr std::array<std::string_view, 6> create_names{
    "CreateMediaInsightsV0", "CreateMediaInsightsV1", "CreateMediaInsightsV2",
    "CreateMediaInsightsV3", "CreateMediaInsightsV4", "CreateMediaInsightsV5"};

template <unsigned V>
using MediaInsightsCompute = media::records::Compute<Family, V>;

// What a version's creation makes of a request: the room's parts.
template <unsigned V>
struct Created {
    std::vector<std::string> features;
    feature::ConsumerRequirements consumes;
    MediaInsightsCompute<V> compute;
};

template <unsigned V>
struct CreateMediaInsights {
    static constexpr unsigned version = V;
    std::string id;
    std::string name;
    std::string main_publisher_email;
    std::string main_advertiser_email;
    std::vector<std::string> publisher_emails;
    std::vector<std::string> advertiser_emails;
    std::vector<std::string> observer_emails;
    std::vector<std::string> agency_emails;
    std::optional<std::vector<std::string>> data_partner_emails;  // versions 2 to 5
    bool enable_debug_mode = false;
    bool enable_insights = false;
    bool enable_lookalike = false;
    bool enable_retargeting = false;
    bool enable_data_partner = false;                 // versions 2 to 5
    bool hide_absolute_values_from_insights = false;  // versions 1 to 5
    bool enable_exclusion_targeting = false;          // versions 3 to 5
    std::optional<ModelEvaluationConfig> model_evaluation;
    std::optional<bool> enable_rate_limiting_on_publish_dataset;
    std::optional<std::uint32_t> rate_limit_publish_data_window_seconds;
    std::optional<std::uint32_t> rate_limit_publish_data_num_per_window;
    std::optional<bool> enable_advertiser_audience_download;  // versions 2 to 5
    std::string authentication_root_certificate_pem;
    EnclaveSpecificationV0 driver_enclave_specification;
    EnclaveSpecificationV0 python_enclave_specification;
    FormatType matching_id_format{};
    std::optional<HashingAlgorithm> hash_matching_id_with;
};

template <unsigned V>
constexpr auto describe(json::For<CreateMediaInsights<V>>) {
    using T = CreateMediaInsights<V>;
    const auto if_from = [](auto field, auto from) {
        if constexpr (V >= decltype(from)::value) return std::tuple{field};
        else return std::tuple{};
    };
    const auto model_evaluation_field = [] {
        if constexpr (V >= 4) return json::defaulted("modelEvaluation", &T::model_evaluation);
        else return json::optional("modelEvaluation", &T::model_evaluation);
    };
    using std::integral_constant;
    return std::apply(
        [](auto... fields) { return json::record<T>(create_names[V], fields...); },
        std::tuple_cat(
            std::tuple{json::required("id", &T::id), json::required("name", &T::name),
                       json::required("mainPublisherEmail", &T::main_publisher_email),
                       json::required("mainAdvertiserEmail", &T::main_advertiser_email),
                       json::required("publisherEmails", &T::publisher_emails),
                       json::required("advertiserEmails", &T::advertiser_emails),
                       json::required("observerEmails", &T::observer_emails),
                       json::required("agencyEmails", &T::agency_emails)},
            if_from(json::optional("dataPartnerEmails", &T::data_partner_emails), integral_constant<unsigned, 2>{}),
            std::tuple{json::required("enableDebugMode", &T::enable_debug_mode),
                       json::required("enableInsights", &T::enable_insights),
                       json::required("enableLookalike", &T::enable_lookalike),
                       json::required("enableRetargeting", &T::enable_retargeting)},
            if_from(json::required("enableDataPartner", &T::enable_data_partner), integral_constant<unsigned, 2>{}),
            if_from(json::required("hideAbsoluteValuesFromInsights", &T::hide_absolute_values_from_insights),
                    integral_constant<unsigned, 1>{}),
            if_from(json::required("enableExclusionTargeting", &T::enable_exclusion_targeting),
                    integral_constant<unsigned, 3>{}),
            // From version 4 the model evaluation has a default (none): the array form may end
            // before it, and then fails at the next element.
            std::tuple{model_evaluation_field(),
                       json::optional("enableRateLimitingOnPublishDataset", &T::enable_rate_limiting_on_publish_dataset),
                       json::optional("rateLimitPublishDataWindowSeconds", &T::rate_limit_publish_data_window_seconds),
                       json::optional("rateLimitPublishDataNumPerWindow", &T::rate_limit_publish_data_num_per_window)},
            if_from(json::optional("enableAdvertiserAudienceDownload", &T::enable_advertiser_audience_download),
                    integral_constant<unsigned, 2>{}),
            std::tuple{json::required("authenticationRootCertificatePem", &T::authentication_root_certificate_pem),
                       json::required("driverEnclaveSpecification", &T::driver_enclave_specification),
                       json::required("pythonEnclaveSpecification", &T::python_enclave_specification),
                       json::required("matchingIdFormat", &T::matching_id_format),
                       json::optional("hashMatchingIdWith", &T::hash_matching_id_with)}));
}

}  // namespace vob::media_insights::records

// The records under their versions' names.
namespace vob::media_insights::v0 {
using MediaInsightsComputeV0 = records::MediaInsightsCompute<0>;
using CreateMediaInsightsV0 = records::CreateMediaInsights<0>;
}  // namespace vob::media_insights::v0
namespace vob::media_insights::v1 {
using MediaInsightsComputeV1 = records::MediaInsightsCompute<1>;
using CreateMediaInsightsV1 = records::CreateMediaInsights<1>;
}  // namespace vob::media_insights::v1
namespace vob::media_insights::v2 {
using MediaInsightsComputeV2 = records::MediaInsightsCompute<2>;
using CreateMediaInsightsV2 = records::CreateMediaInsights<2>;
}  // namespace vob::media_insights::v2
namespace vob::media_insights::v3 {
using MediaInsightsComputeV3 = records::MediaInsightsCompute<3>;
using CreateMediaInsightsV3 = records::CreateMediaInsights<3>;
}  // namespace vob::media_insights::v3
namespace vob::media_insights::v4 {
using MediaInsightsComputeV4 = records::MediaInsightsCompute<4>;
using CreateMediaInsightsV4 = records::CreateMediaInsights<4>;
}  // namespace vob::media_insights::v4
namespace vob::media_insights::v5 {
using MediaInsightsComputeV5 = records::MediaInsightsCompute<5>;
using CreateMediaInsightsV5 = records::CreateMediaInsights<5>;
}  // namespace vob::media_insights::v5

// Each version's records are read and written in records/vN.cpp only.
VOB_JSON_EXTERN(vob::media_insights::v0::MediaInsightsComputeV0);
VOB_JSON_EXTERN(vob::media_insights::v0::CreateMediaInsightsV0);
VOB_JSON_EXTERN(vob::media_insights::v1::MediaInsightsComputeV1);
VOB_JSON_EXTERN(vob::media_insights::v1::CreateMediaInsightsV1);
VOB_JSON_EXTERN(vob::media_insights::v2::MediaInsightsComputeV2);
VOB_JSON_EXTERN(vob::media_insights::v2::CreateMediaInsightsV2);
VOB_JSON_EXTERN(vob::media_insights::v3::MediaInsightsComputeV3);
VOB_JSON_EXTERN(vob::media_insights::v3::CreateMediaInsightsV3);
VOB_JSON_EXTERN(vob::media_insights::v4::MediaInsightsComputeV4);
VOB_JSON_EXTERN(vob::media_insights::v4::CreateMediaInsightsV4);
VOB_JSON_EXTERN(vob::media_insights::v5::MediaInsightsComputeV5);
VOB_JSON_EXTERN(vob::media_insights::v5::CreateMediaInsightsV5);
