#include "vob/lookalike_media/data_room.hpp"

#include <type_traits>
#include <utility>

namespace vob::lookalike_media::compiler {
namespace {

using feature::KnownOrUnknownRequirementFlagValue;
using feature::RequirementFlag;
using feature::RequirementFlagValue;
using feature::Requirements;

constexpr std::string_view GENERATE_INSIGHTS_COMPUTATION = "GENERATE_INSIGHTS_COMPUTATION";

RequirementFlag dataset_flag(std::string name) {
    return {std::move(name), KnownOrUnknownRequirementFlagValue::known(RequirementFlagValue::dataset())};
}

// The required flags of every room: the two datasets it cannot do without and the form of the
// matching ids.
error::Result<std::vector<RequirementFlag>> required_flags(format_types::v0::FormatType matching_id_format,
                                                           std::optional<format_types::v0::HashingAlgorithm> hash_with) {
    auto format = RequirementFlag::from_matching_id_format(matching_id_format);
    if (!format) return std::unexpected(std::move(format.error()));
    return std::vector<RequirementFlag>{dataset_flag("MATCHING_DATA"), dataset_flag("SEGMENTS_DATA"), std::move(*format),
                                        RequirementFlag::from_matching_id_hashing_algorithm(hash_with)};
}

// A version 3 room's parts made of the creation input of compute version V.
template <unsigned V>
error::Result<records::Created<V>> create_compute(records::CreateLookalikeMediaDcrCompute<V> r) {
    std::vector<std::string> features;
    const auto add_if = [&](bool condition, std::string_view flag) {
        if (condition) features.emplace_back(flag);
    };
    add_if(r.enable_audit_log_retrieval, "ENABLE_AUDIT_LOG_RETRIEVAL");
    add_if(r.enable_dev_computations, "ENABLE_DEV_COMPUTATIONS");
    add_if(r.enable_rate_limiting_on_publish_dataset.value_or(true), "ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET");
    add_if(V >= 1, "ENABLE_TIMER_REPORT");
    add_if(V >= 1 && r.model_evaluation.has_value(), "ENABLE_MODEL_PERFORMANCE_EVALUATION");
    add_if(V >= 1 && r.enable_debug_mode, "ENABLE_DEBUG_MODE");
    add_if(true, GENERATE_INSIGHTS_COMPUTATION);
    add_if(V == 3, "NOISY_OUTPUTS");

    Requirements consumes{.optional = {dataset_flag("DEMOGRAPHICS_DATA"), dataset_flag("EMBEDDINGS_DATA")}, .required = {}};
    if (V >= 1) consumes.optional.push_back(RequirementFlag::from_supported("MULTIPLE_MATCHING_ID"));
    auto required = required_flags(r.matching_id_format, r.hash_matching_id_with);
    if (!required) return std::unexpected(std::move(required.error()));
    consumes.required = std::move(*required);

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
    return records::Created<V>{std::move(features), std::move(consumes), std::move(compute)};
}

template <class Room>
constexpr bool is_wrapper = std::is_same_v<std::remove_cvref_t<Room>, records::LookalikeMediaDcrWrapper>;

}  // namespace

error::Result<LookalikeMediaDataRoom> create(CreateLookalikeMediaDataRoom request) {
    return version_frame::take_version(std::move(request), [&]<std::size_t I>(auto&& r) -> error::Result<LookalikeMediaDataRoom> {
        if constexpr (!is_wrapper<records::RoomOf<version_frame::VersionAt<I, records::RoomVersions>>>) {
            return LookalikeMediaDataRoom(std::in_place_index<I>, std::move(r));
        } else {
            return version_frame::take_version(std::move(r), [&]<std::size_t C>(auto&& input) -> error::Result<LookalikeMediaDataRoom> {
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

std::vector<std::string> get_features(const LookalikeMediaDataRoom& room) {
    return std::visit(
        [](const auto& r) -> std::vector<std::string> {
            if constexpr (is_wrapper<decltype(r)>) return r.features;
            else return {std::string(GENERATE_INSIGHTS_COMPUTATION)};
        },
        static_cast<const LookalikeMediaDataRoom::Variant&>(room));
}

error::Result<Requirements> legacy_consumer_list(format_types::v0::FormatType matching_id_format,
                                                 std::optional<format_types::v0::HashingAlgorithm> hash_with) {
    auto required = required_flags(matching_id_format, hash_with);
    if (!required) return std::unexpected(std::move(required.error()));
    return Requirements{.optional = {dataset_flag("DEMOGRAPHICS_DATA"), dataset_flag("EMBEDDINGS_DATA")},
                        .required = std::move(*required)};
}

error::Result<Requirements> get_requirements(const LookalikeMediaDataRoom& room) {
    return std::visit(
        [](const auto& r) -> error::Result<Requirements> {
            if constexpr (is_wrapper<decltype(r)>) return r.consumes;
            else return legacy_consumer_list(r.matching_id_format, r.hash_matching_id_with);
        },
        static_cast<const LookalikeMediaDataRoom::Variant&>(room));
}

error::Result<RequirementList> get_consumed_datasets(const LookalikeMediaDataRoom& room) {
    auto requirements = get_requirements(room);
    if (!requirements) return std::unexpected(std::move(requirements.error()));
    const auto datasets = [](const std::vector<RequirementFlag>& flags) {
        std::vector<std::string> names;
        for (const RequirementFlag& flag : flags) {
            const RequirementFlagValue* details = flag.details.get_known();
            if (details && std::holds_alternative<feature::DatasetFlag>(*details)) names.push_back(flag.name);
        }
        return names;
    };
    return RequirementList{datasets(requirements->optional), datasets(requirements->required)};
}

error::Result<proto::data_room::DataRoom> compile_data_room_compute(const records::ComputeOrUnknown& compute,
                                                                    const std::vector<std::string>& features,
                                                                    const Requirements& requirements) {
    const records::AnyCompute* known = compute.get();
    if (!known) {
        return error::fail("Encountered an unknown compute version that is not known to this version of the compiler");
    }
    return version_frame::with_version_index<records::ComputeVersions>(known->index(), [&]<std::size_t I>() {
        return version_frame::VersionAt<I, records::ComputeVersions>::compile(std::get<I>(*known), features, requirements);
    });
}

error::Result<proto::data_room::DataRoom> compile_lookalike_media_data_room(const LookalikeMediaDataRoom& room) {
    return version_frame::with_version_index<records::RoomVersions>(room.index(), [&]<std::size_t I>() {
        return version_frame::VersionAt<I, records::RoomVersions>::compile(std::get<I>(room));
    });
}

error::Result<LookalikeMediaDataRoom> read(std::string_view text) {
    auto room = json::from_text<LookalikeMediaDataRoom>(text);
    if (!room) return std::unexpected(error::CompileError::from(room.error()));
    return std::move(*room);
}

std::string write(const LookalikeMediaDataRoom& room) {
    std::string out;
    out.reserve(256);
    json::append_text(out, room);
    return out;
}

}  // namespace vob::lookalike_media::compiler

namespace vob::lookalike_media::records {

error::Result<proto::data_room::DataRoom> WrapperRoomVersion::compile(const LookalikeMediaDcrWrapper& room) {
    return compiler::compile_data_room_compute(room.compute, room.features, room.consumes);
}

}  // namespace vob::lookalike_media::records
