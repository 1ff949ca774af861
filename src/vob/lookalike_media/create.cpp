/*
 * Builds a stored room from a versioned creation request. create dispatches on the request's room
 * version: a flat room is stored exactly as given. A version 3 request is dispatched again on its
 * compute version, and create_compute turns that input into the feature list, requirements and
 * stored computation that the envelope keeps.
 */
#include <type_traits>
#include <utility>

#include "vob/lookalike_media/data_room.hpp"

namespace vob::lookalike_media {
namespace {

// A version 3 room's parts made of the creation input of compute version V. Its requirements are
// those of a flat room with the same matching ids, plus the capability of several matching ids
// from compute version 1 on.
template <unsigned V>
error::Result<records::Created<V>> create_compute(records::CreateLookalikeMediaDcrCompute<V> r) {
    // Flags land in the order of the add_if calls below, and get_features later returns them in
    // that order.
    std::vector<std::string> features;
    const auto add_if = [&](bool condition, std::string_view flag) {
        if (condition) features.emplace_back(flag);
    };
    add_if(r.enable_audit_log_retrieval, "ENABLE_AUDIT_LOG_RETRIEVAL");
    add_if(r.enable_dev_computations, "ENABLE_DEV_COMPUTATIONS");
    // An absent rate-limiting switch counts as on; only an explicit false leaves the flag out.
    add_if(r.enable_rate_limiting_on_publish_dataset.value_or(true), "ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET");
    // V is fixed per instantiation, so for compute version 0 the timer, model-evaluation and debug
    // flags are never added, whatever the input holds.
    add_if(V >= 1, "ENABLE_TIMER_REPORT");
    add_if(V >= 1 && r.model_evaluation.has_value(), "ENABLE_MODEL_PERFORMANCE_EVALUATION");
    add_if(V >= 1 && r.enable_debug_mode, "ENABLE_DEBUG_MODE");
    add_if(true, "GENERATE_INSIGHTS_COMPUTATION");
    add_if(V == 3, "NOISY_OUTPUTS");

    // A matching-id format that cannot become a requirement flag ends creation with that error
    // before any computation is built.
    auto consumes = legacy_consumer_list(r.matching_id_format, r.hash_matching_id_with);
    if (!consumes) return std::unexpected(std::move(consumes.error()));
    // Appended after the legacy optional entries, so it comes last among the optional
    // requirements.
    if (V >= 1) consumes->optional.push_back(models::feature::RequirementFlag::from_supported("MULTIPLE_MATCHING_ID"));

    // The request is consumed here; an absent rate-limit window or count falls back to the records
    // defaults.
    records::LookalikeMediaDcrCompute<V> compute{
        std::move(r.id),
        std::move(r.name),
        std::move(r.main_publisher_email),
        std::move(r.main_advertiser_email),
        std::move(r.publisher_emails),
        std::move(r.advertiser_emails),
        std::move(r.observer_emails),
        std::move(r.agency_emails),
        r.enable_debug_mode,
        r.matching_id_format,
        r.hash_matching_id_with,
        std::move(r.model_evaluation),
        std::move(r.authentication_root_certificate_pem),
        std::move(r.driver_enclave_specification),
        std::move(r.python_enclave_specification),
        r.rate_limit_publish_data_window_seconds.value_or(records::default_rate_limit_window_seconds),
        r.rate_limit_publish_data_num_per_window.value_or(records::default_rate_limit_num_per_window)};
    return records::Created<V>{std::move(features), std::move(*consumes), std::move(compute)};
}

}  // namespace

error::Result<LookalikeMediaDataRoom> create(CreateLookalikeMediaDataRoom request) {
    return version_frame::take_version(std::move(request), [&]<std::size_t I>(auto&& r) -> error::Result<LookalikeMediaDataRoom> {
        using Room = records::RoomOf<version_frame::VersionAt<I, records::RoomVersions>>;
        // For a flat version the request alternative is used directly as the room alternative at
        // the same index I.
        if constexpr (!std::is_same_v<Room, records::LookalikeMediaDcrWrapper>) {
            // A flat room is stored as given.
            return LookalikeMediaDataRoom(std::in_place_index<I>, std::move(r));
        } else {
            return version_frame::take_version(std::move(r), [&]<std::size_t C>(auto&& input) -> error::Result<LookalikeMediaDataRoom> {
                // The compute index C becomes that version's number for create_compute, and the
                // result is stored back at index C, so the stored tag matches the request's.
                constexpr unsigned number = version_frame::VersionAt<C, records::ComputeVersions>::number;
                auto created = create_compute<number>(std::move(input));
                if (!created) return std::unexpected(std::move(created.error()));
                return LookalikeMediaDataRoom(
                    std::in_place_index<I>,
                    records::LookalikeMediaDcrWrapper{
                        std::move(created->features), std::move(created->consumes),
                        records::ComputeOrUnknown::of(records::AnyCompute(std::in_place_index<C>, std::move(created->compute)))});
            });
        }
    });
}

}  // namespace vob::lookalike_media

VOB_JSON_INSTANTIATE(vob::lookalike_media::CreateLookalikeMediaDataRoom);
