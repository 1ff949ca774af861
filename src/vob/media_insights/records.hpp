// The records of every media-insights compute version: the creation request (CreateMediaInsightsVN)
// and the stored compute definition (MediaInsightsComputeVN) of every version.
//
// The versions share their members: compute definitions of versions 0 and 1 have sixteen,
// versions 2 and later add `dataPartnerEmails`; creation requests grow from version 0 (21 members)
// by `hideAbsoluteValuesFromInsights` (version 1), the data-partner members and the advertiser
// download switch (version 2) and `enableExclusionTargeting` (versions 3 and later). So each is one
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
#include "vob/media/model_evaluation.hpp"
#include "vob/media/records.hpp"
#include "vob/media_insights/version_numbers.hpp"
#include "vob/models/enclave_specification.hpp"
#include "vob/models/consumer_requirements.hpp"
#include "vob/models/format_types.hpp"
#include "vob/version_frame/frame.hpp"

namespace vob::media_insights::records {

using models::format_types::v0::FormatType;
using models::format_types::v0::HashingAlgorithm;
using models::enclave::EnclaveSpecificationV0;
using media::ModelEvaluationConfig;  // the media families' one declaration, in every version

// The family's traits for the version frame: every compute version, tagged "v" and its number.
struct Family {
    static constexpr std::string_view name = "media-insights";
    static constexpr std::string_view upgraded = "Media-insights compute definitions";
    static constexpr unsigned oldest = oldest_version;
    static constexpr unsigned latest = latest_version;
    static constexpr version_frame::TaggedNames tagged_names{.compute = "MediaInsightsCompute",
                                                             .create = "CreateMediaInsightsDcr"};
    // The stored compute definitions ("MediaInsightsComputeV5"): the media families' shared
    // record, listing data partners from version 2 on.
    static constexpr version_frame::Literal compute_record{"MediaInsightsComputeV"};
    static constexpr unsigned data_partners_from = 2;
};

using media::records::default_rate_limit_num_per_window;
using media::records::default_rate_limit_window_seconds;
using media::records::next_version;

template <unsigned V>
using MediaInsightsCompute = media::records::Compute<Family, V>;

// What a version's creation makes of a request: the room's parts.
template <unsigned V>
using Created = media::records::Created<MediaInsightsCompute<V>>;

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
    std::optional<std::vector<std::string>> data_partner_emails;  // versions 2 and later
    bool enable_debug_mode = false;
    bool enable_insights = false;
    bool enable_lookalike = false;
    bool enable_retargeting = false;
    bool enable_data_partner = false;                 // versions 2 and later
    bool hide_absolute_values_from_insights = false;  // versions 1 and later
    bool enable_exclusion_targeting = false;          // versions 3 and later
    std::optional<ModelEvaluationConfig> model_evaluation;
    std::optional<bool> enable_rate_limiting_on_publish_dataset;
    std::optional<std::uint32_t> rate_limit_publish_data_window_seconds;
    std::optional<std::uint32_t> rate_limit_publish_data_num_per_window;
    std::optional<bool> enable_advertiser_audience_download;  // versions 2 and later
    std::string authentication_root_certificate_pem;
    EnclaveSpecificationV0 driver_enclave_specification;
    EnclaveSpecificationV0 python_enclave_specification;
    FormatType matching_id_format{};
    std::optional<HashingAlgorithm> hash_matching_id_with;
};

template <unsigned V>
constexpr auto describe(json::For<CreateMediaInsights<V>>) {
    using T = CreateMediaInsights<V>;
    const auto model_evaluation_field = [] {
        if constexpr (V >= 4) return json::defaulted("modelEvaluation", &T::model_evaluation);
        else return json::optional("modelEvaluation", &T::model_evaluation);
    };
    return std::apply(
        [](auto... fields) { return json::record<T>(version_frame::numbered<"CreateMediaInsightsV", V>, fields...); },
        std::tuple_cat(
            std::tuple{json::required("id", &T::id), json::required("name", &T::name),
                       json::required("mainPublisherEmail", &T::main_publisher_email),
                       json::required("mainAdvertiserEmail", &T::main_advertiser_email),
                       json::required("publisherEmails", &T::publisher_emails),
                       json::required("advertiserEmails", &T::advertiser_emails),
                       json::required("observerEmails", &T::observer_emails),
                       json::required("agencyEmails", &T::agency_emails)},
            version_frame::from_version<V, 2>(json::optional("dataPartnerEmails", &T::data_partner_emails)),
            std::tuple{json::required("enableDebugMode", &T::enable_debug_mode),
                       json::required("enableInsights", &T::enable_insights),
                       json::required("enableLookalike", &T::enable_lookalike),
                       json::required("enableRetargeting", &T::enable_retargeting)},
            version_frame::from_version<V, 2>(json::required("enableDataPartner", &T::enable_data_partner)),
            version_frame::from_version<V, 1>(
                json::required("hideAbsoluteValuesFromInsights", &T::hide_absolute_values_from_insights)),
            version_frame::from_version<V, 3>(
                json::required("enableExclusionTargeting", &T::enable_exclusion_targeting)),
            // From version 4 the model evaluation has a default (none): the array form may end
            // before it, and then fails at the next element.
            std::tuple{model_evaluation_field(),
                       json::optional("enableRateLimitingOnPublishDataset", &T::enable_rate_limiting_on_publish_dataset),
                       json::optional("rateLimitPublishDataWindowSeconds", &T::rate_limit_publish_data_window_seconds),
                       json::optional("rateLimitPublishDataNumPerWindow", &T::rate_limit_publish_data_num_per_window)},
            version_frame::from_version<V, 2>(
                json::optional("enableAdvertiserAudienceDownload", &T::enable_advertiser_audience_download)),
            std::tuple{json::required("authenticationRootCertificatePem", &T::authentication_root_certificate_pem),
                       json::required("driverEnclaveSpecification", &T::driver_enclave_specification),
                       json::required("pythonEnclaveSpecification", &T::python_enclave_specification),
                       json::required("matchingIdFormat", &T::matching_id_format),
                       json::optional("hashMatchingIdWith", &T::hash_matching_id_with)}));
}

}  // namespace vob::media_insights::records

// Each version's records are read and written by code compiled once, two versions to a slice
// that the build writes from the version directories (cmake/parts/36-media-insights.cmake), so that no
// compiler process grows too large; here they are only declared.
#include "vob/media_insights/version_json.hpp"
