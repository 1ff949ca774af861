// The records of every RA-vazev compute version: the creation request (CreateAbMediaVN) and the
// stored compute definition (AbMediaComputeVN) of every version, with the family's traits on
// the version frame.
//
// All compute definitions have the same 17 members and rules, and the creation requests of
// versions 0 and 1 have 26 members, those of versions 2 and later one more, `enableDropInvalidRows`
// (true when missing). So each is one template over the version number; the record names in
// reading errors ("struct AbMediaComputeV7", "struct CreateAbMediaV2 with 27 elements") come from
// the number.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "vob/ab_media/version_numbers.hpp"
#include "vob/json/json.hpp"
#include "vob/media/model_evaluation.hpp"
#include "vob/media/records.hpp"
#include "vob/models/enclave_specification.hpp"
#include "vob/models/format_types.hpp"
#include "vob/version_frame/frame.hpp"

namespace vob::ab_media::records {

using models::format_types::v0::FormatType;
using models::format_types::v0::HashingAlgorithm;
using models::enclave::EnclaveSpecificationV0;
// The model-evaluation settings are the media families' one declaration, used unchanged by every
// RA-vazev version (and copied into each room's "config.json").
using media::ModelEvaluationConfig;

// The family's traits for the version frame: every compute version, tagged "v" and its number.
struct Family {
    static constexpr std::string_view name = "RA-vazev";
    static constexpr std::string_view upgraded = "RA-vazev compute definitions";
    static constexpr unsigned oldest = oldest_version;
    static constexpr unsigned latest = latest_version;
    static constexpr version_frame::TaggedNames tagged_names{.compute = "AbMediaCompute", .create = "CreateAbMediaDcr"};
    // The stored compute definitions ("AbMediaComputeV7"): the media families' shared record,
    // listing data partners in every version.
    static constexpr version_frame::Literal compute_record{"AbMediaComputeV"};
    static constexpr unsigned data_partners_from = 0;
};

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
    bool enable_drop_invalid_rows = true;  // versions 2 and later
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
        [](auto... fields) { return json::record<T>(version_frame::numbered<"CreateAbMediaV", V>, fields...); },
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

// What a version's creation makes of a request: the room's parts.
template <unsigned V>
using Created = media::records::Created<AbMediaComputeRecord<V>>;

}  // namespace vob::ab_media::records

// Each version's records are read and written by code compiled once, two versions to a slice
// that the build writes from the version directories (cmake/parts/50-ab-media.cmake), so that no
// compiler process grows too large; here they are only declared.
#include "vob/ab_media/version_json.hpp"
