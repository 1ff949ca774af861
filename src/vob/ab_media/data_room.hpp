// The RA-vazev room as stored (AbMediaDcr), its creation request (CreateAbMediaDcr) and the
// operations on them: creation, compile, the upgrade to the latest compute version.
//
// The room is an envelope tagged "v0" around the feature list, the consumer requirements and the
// compute definition. The compute definition is tagged by its compute version ("v" and the number);
// one that does not read as any listed one is kept as Unknown (written back as null): such a room
// still reports its features and requirements, but compile and upgrade refuse it.
//
// Creation and compile go to the version's own struct (vob/ab_media/versions.hpp).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vob/ab_media/records.hpp"
#include "vob/ab_media/versions.hpp"
#include "vob/base/error.hpp"
#include "vob/json/json.hpp"
#include "vob/json/known_or_unknown.hpp"
#include "vob/models/consumer_requirements.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::ab_media {

using models::feature::ConsumerRequirements;

// A compute definition of any compute version of the list, tagged "v" and the version number;
// the alternative at index N is version N's record.
using AbMediaCompute = version_frame::Tagged<version_frame::ComputeOf, BuiltVersions>;
using AbMediaComputeOrUnknown = json::KnownOrUnknown<AbMediaCompute>;

struct AbMediaDcrInner {
    std::vector<std::string> features;
    ConsumerRequirements consumes;
    AbMediaComputeOrUnknown compute;
    friend bool operator==(const AbMediaDcrInner&, const AbMediaDcrInner&) = default;
};
constexpr auto describe(json::For<AbMediaDcrInner>) {
    using T = AbMediaDcrInner;
    return json::record<T>("AbMediaDcrInner", json::required("features", &T::features),
                           json::required("consumes", &T::consumes), json::required("compute", &T::compute));
}

struct AbMediaDcr : std::variant<AbMediaDcrInner> {
    using variant::variant;
    AbMediaDcrInner& inner() { return std::get<0>(*this); }
    const AbMediaDcrInner& inner() const { return std::get<0>(*this); }
};
constexpr auto describe(json::For<AbMediaDcr>) {
    return json::tagged<AbMediaDcr>("AbMediaDcr", json::newtype<0>("v0"));
}

// A creation request of any compute version of the list, tagged likewise; only read.
using CreateAbMediaDcr = version_frame::Tagged<version_frame::CreateOf, BuiltVersions>;

// The room a version's creation builds: its features, its requirements and the compute
// definition, tagged with the version.
template <unsigned N>
AbMediaDcr room_of(std::vector<std::string> features, ConsumerRequirements consumes,
                   records::AbMediaComputeRecord<N> compute) {
    return AbMediaDcr(AbMediaDcrInner{std::move(features), std::move(consumes),
                                      AbMediaComputeOrUnknown::of(AbMediaCompute(
                                          std::in_place_index<version_frame::position_of<BuiltVersions>(N)>, std::move(compute)))});
}

// The room a creation request describes, by the creation of the request's version.
error::Result<AbMediaDcr> create(CreateAbMediaDcr request);
// The room compiled by the compiler of its own compute version; an Unknown compute fails with
// "Unknown media insights computation definition".
error::Result<media::graph::CompiledRoom> compile(const AbMediaDcr& room);
// The room with its compute definition stepped up to the latest version; an Unknown compute fails.
// Features and requirements are kept as they are.
error::Result<AbMediaDcr> convert_any_to_latest(AbMediaDcr room);

// Whole texts (or bytes): reading failures become a CompileError with the reader's message and
// place.
error::Result<AbMediaDcr> read(std::string_view text);
std::string write(const AbMediaDcr& room);

}  // namespace vob::ab_media

// The envelopes' JSON is compiled once, in data_room.cpp.
VOB_JSON_EXTERN(vob::ab_media::AbMediaDcr);
VOB_JSON_EXTERN(vob::ab_media::CreateAbMediaDcr);
