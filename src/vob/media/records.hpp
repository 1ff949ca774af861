// The stored compute definition that media insights and RA-vazev share: the same seventeen
// members and rules in every version of both families (media insights lists `dataPartnerEmails`
// from version 2 on). A family names the record of each version and says from which version the
// data partners are listed, in a traits struct:
//
//   struct Family {
//       static constexpr version_frame::Literal compute_record{"MediaInsightsComputeV"};
//       static constexpr unsigned data_partners_from = 2;
//   };
//
// and uses Compute<Family, V> under its own name (an alias template). Reading errors name the
// record "struct <compute_record><V>" ("struct MediaInsightsComputeV2").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "vob/json/json.hpp"
#include "vob/media/model_evaluation.hpp"
#include "vob/models/consumer_requirements.hpp"
#include "vob/models/enclave_specification.hpp"
#include "vob/models/format_types.hpp"
#include "vob/version_frame/frame.hpp"

namespace vob::media::records {

inline constexpr std::uint32_t default_rate_limit_window_seconds = 604800;  // seven days
inline constexpr std::uint32_t default_rate_limit_num_per_window = 10;

template <class Family, unsigned V>
struct Compute {
    static constexpr unsigned version = V;
    std::string id;
    std::string name;
    std::string main_publisher_email;
    std::string main_advertiser_email;
    std::vector<std::string> publisher_emails;
    std::vector<std::string> advertiser_emails;
    std::vector<std::string> observer_emails;
    std::vector<std::string> agency_emails;
    std::optional<std::vector<std::string>> data_partner_emails;  // from Family::data_partners_from
    models::format_types::v0::FormatType matching_id_format{};
    std::optional<models::format_types::v0::HashingAlgorithm> hash_matching_id_with;
    std::optional<ModelEvaluationConfig> model_evaluation;
    std::string authentication_root_certificate_pem;
    models::enclave::EnclaveSpecificationV0 driver_enclave_specification;
    models::enclave::EnclaveSpecificationV0 python_enclave_specification;
    std::uint32_t rate_limit_publish_data_window_seconds = default_rate_limit_window_seconds;
    std::uint32_t rate_limit_publish_data_num_per_window = default_rate_limit_num_per_window;

    friend bool operator==(const Compute&, const Compute&) = default;
};

// What a version's creation makes of a request: the room's parts.
template <class Compute>
struct Created {
    std::vector<std::string> features;
    models::feature::ConsumerRequirements consumes;
    Compute compute;
};

namespace detail {
inline constexpr auto window_default = [] { return default_rate_limit_window_seconds; };
inline constexpr auto num_default = [] { return default_rate_limit_num_per_window; };
}  // namespace detail

template <class Family, unsigned V>
constexpr auto describe(json::For<Compute<Family, V>>) {
    using T = Compute<Family, V>;
    const auto head = std::tuple{
        json::required("id", &T::id),
        json::required("name", &T::name),
        json::required("mainPublisherEmail", &T::main_publisher_email),
        json::required("mainAdvertiserEmail", &T::main_advertiser_email),
        json::required("publisherEmails", &T::publisher_emails),
        json::required("advertiserEmails", &T::advertiser_emails),
        json::required("observerEmails", &T::observer_emails),
        json::required("agencyEmails", &T::agency_emails)};
    const auto partners = version_frame::from_version<V, Family::data_partners_from>(
        json::optional("dataPartnerEmails", &T::data_partner_emails));
    const auto tail = std::tuple{
        json::required("matchingIdFormat", &T::matching_id_format),
        json::optional("hashMatchingIdWith", &T::hash_matching_id_with),
        json::optional("modelEvaluation", &T::model_evaluation),
        json::required("authenticationRootCertificatePem", &T::authentication_root_certificate_pem),
        json::required("driverEnclaveSpecification", &T::driver_enclave_specification),
        json::required("pythonEnclaveSpecification", &T::python_enclave_specification),
        json::defaulted("rateLimitPublishDataWindowSeconds", &T::rate_limit_publish_data_window_seconds,
                        detail::window_default),
        json::defaulted("rateLimitPublishDataNumPerWindow", &T::rate_limit_publish_data_num_per_window,
                        detail::num_default)};
    return std::apply([](auto... fields) { return json::record<T>(version_frame::numbered<Family::compute_record, V>, fields...); },
                      std::tuple_cat(head, partners, tail));
}

// The compute definition `Record` with the seventeen members of `c` (a compute definition or a
// creation request: they share the names) moved over, and the given rate limits.
template <class Record, class From>
Record with_members_of(From& c, std::uint32_t window_seconds, std::uint32_t num_per_window) {
    return {std::move(c.id),
            std::move(c.name),
            std::move(c.main_publisher_email),
            std::move(c.main_advertiser_email),
            std::move(c.publisher_emails),
            std::move(c.advertiser_emails),
            std::move(c.observer_emails),
            std::move(c.agency_emails),
            std::move(c.data_partner_emails),
            c.matching_id_format,
            c.hash_matching_id_with,
            std::move(c.model_evaluation),
            std::move(c.authentication_root_certificate_pem),
            std::move(c.driver_enclave_specification),
            std::move(c.python_enclave_specification),
            window_seconds,
            num_per_window};
}

// The next version's compute definition: every member carried over unchanged (a definition that
// lists no data partners gives one that lists none).
template <class Family, unsigned V>
Compute<Family, V + 1> next_version(Compute<Family, V> c) {
    return with_members_of<Compute<Family, V + 1>>(c, c.rate_limit_publish_data_window_seconds,
                                                   c.rate_limit_publish_data_num_per_window);
}

// The compute definition `Record` that a creation request describes: its members moved over, the
// rate limits filled with their defaults where the request has none.
template <class Record, class Create>
Record compute_of(Create& request) {
    return with_members_of<Record>(
        request, request.rate_limit_publish_data_window_seconds.value_or(default_rate_limit_window_seconds),
        request.rate_limit_publish_data_num_per_window.value_or(default_rate_limit_num_per_window));
}

}  // namespace vob::media::records
