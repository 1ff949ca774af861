/*
 * Answers the questions asked of a stored room by visiting its variant. An envelope
 * (LookalikeMediaDcrWrapper) returns what it stored at creation. A flat room has a fixed feature
 * and has its requirements rebuilt from its matching-id settings on each call. Consumed datasets
 * are filtered from the requirements. compile dispatches on the room version and, for envelopes,
 * again on the compute version, while read and write convert whole JSON texts.
 */
#include "vob/lookalike_media/data_room.hpp"

#include <type_traits>
#include <utility>

namespace vob::lookalike_media {
namespace {

using models::feature::KnownOrUnknownRequirementFlagValue;
using models::feature::RequirementFlag;
using models::feature::RequirementFlagValue;
using models::feature::Requirements;

constexpr std::string_view GENERATE_INSIGHTS_COMPUTATION = "GENERATE_INSIGHTS_COMPUTATION";

// A flag carrying a known dataset value; these are the entries get_consumed_datasets keeps.
RequirementFlag dataset_flag(std::string name) {
    return {std::move(name), KnownOrUnknownRequirementFlagValue::known(RequirementFlagValue::dataset())};
}

// The visitors receive const references, so qualifiers and references are stripped before
// comparing types.
template <class Room>
constexpr bool is_wrapper = std::is_same_v<std::remove_cvref_t<Room>, records::LookalikeMediaDcrWrapper>;

}  // namespace

std::vector<std::string> get_features(const LookalikeMediaDataRoom& room) {
    return std::visit(
        [](const auto& r) -> std::vector<std::string> {
            if constexpr (is_wrapper<decltype(r)>) return r.features;
            else return {std::string(GENERATE_INSIGHTS_COMPUTATION)};
        },
        static_cast<const LookalikeMediaDataRoom::Variant&>(room));
}

// If the format flag fails to build, the whole list fails. The hashing flag is always added, built
// from the optional algorithm even when it is absent. Order: optional demographics, embeddings;
// required matching, segments, format, hashing.
error::Result<Requirements> legacy_consumer_list(models::format_types::v0::FormatType matching_id_format,
                                                 std::optional<models::format_types::v0::HashingAlgorithm> hash_with) {
    auto format = RequirementFlag::from_matching_id_format(matching_id_format);
    if (!format) return std::unexpected(std::move(format.error()));
    return Requirements{.optional = {dataset_flag("DEMOGRAPHICS_DATA"), dataset_flag("EMBEDDINGS_DATA")},
                        .required = {dataset_flag("MATCHING_DATA"), dataset_flag("SEGMENTS_DATA"), std::move(*format),
                                     RequirementFlag::from_matching_id_hashing_algorithm(hash_with)}};
}

error::Result<Requirements> get_requirements(const LookalikeMediaDataRoom& room) {
    return std::visit(
        [](const auto& r) -> error::Result<Requirements> {
            // An envelope returns a copy of its stored requirements and cannot fail here; a flat
            // room can fail through its matching-id format.
            if constexpr (is_wrapper<decltype(r)>) return r.consumes;
            else return legacy_consumer_list(r.matching_id_format, r.hash_matching_id_with);
        },
        static_cast<const LookalikeMediaDataRoom::Variant&>(room));
}

error::Result<RequirementList> get_consumed_datasets(const LookalikeMediaDataRoom& room) {
    auto requirements = get_requirements(room);
    if (!requirements) return std::unexpected(std::move(requirements.error()));
    // Keeps, in order, only flags whose value is known and is a dataset; unknown values and other
    // kinds are skipped. For a flat room, DEMOGRAPHICS_DATA and EMBEDDINGS_DATA come out as
    // optional, and MATCHING_DATA and SEGMENTS_DATA lead the required list.
    const auto datasets = [](const std::vector<RequirementFlag>& flags) {
        std::vector<std::string> names;
        for (const RequirementFlag& flag : flags) {
            const RequirementFlagValue* details = flag.details.get_known();
            if (details && std::holds_alternative<models::feature::DatasetFlag>(*details)) names.push_back(flag.name);
        }
        return names;
    };
    return RequirementList{datasets(requirements->optional), datasets(requirements->required)};
}

error::Result<media::graph::CompiledRoom> compile_data_room_compute(const records::ComputeOrUnknown& compute,
                                                                    const std::vector<std::string>& features,
                                                                    const Requirements& requirements) {
    const records::AnyCompute* known = compute.get();
    // get yields null only for a computation kept as Unknown.
    if (!known) {
        return error::fail("Encountered an unknown compute version that is not known to this version of the compiler");
    }
    // with_version_index turns the runtime index into the compile-time I, so std::get<I> picks
    // exactly the alternative that the index names.
    return version_frame::with_version_index<records::ComputeVersions>(known->index(), [&]<std::size_t I>() {
        return version_frame::VersionAt<I, records::ComputeVersions>::compile(std::get<I>(*known), features, requirements);
    });
}

error::Result<media::graph::CompiledRoom> compile(const LookalikeMediaDataRoom& room) {
    // For the envelope version this reaches WrapperRoomVersion::compile below, which forwards to
    // compile_data_room_compute.
    return version_frame::with_version_index<records::RoomVersions>(room.index(), [&]<std::size_t I>() {
        return version_frame::VersionAt<I, records::RoomVersions>::compile(std::get<I>(room));
    });
}

error::Result<LookalikeMediaDataRoom> read(std::string_view text) {
    auto room = json::from_text<LookalikeMediaDataRoom>(text);
    // The reader's error is rewrapped as a CompileError.
    if (!room) return std::unexpected(error::CompileError::from(room.error()));
    return std::move(*room);
}

std::string write(const LookalikeMediaDataRoom& room) {
    std::string out;
    // Only a starting capacity for the text.
    out.reserve(256);
    json::append_text(out, room);
    return out;
}

}  // namespace vob::lookalike_media

VOB_JSON_INSTANTIATE(vob::lookalike_media::records::LookalikeMediaDcrWrapper);
VOB_JSON_INSTANTIATE(vob::lookalike_media::LookalikeMediaDataRoom);

namespace vob::lookalike_media::records {

// The envelope passes its stored features and requirements along with the computation.
error::Result<media::graph::CompiledRoom> WrapperRoomVersion::compile(const LookalikeMediaDcrWrapper& room) {
    return compile_data_room_compute(room.compute, room.features, room.consumes);
}

}  // namespace vob::lookalike_media::records
