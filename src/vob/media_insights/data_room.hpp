// The media-insights room as stored (MediaInsightsDcr) and its creation request
// (CreateMediaInsightsDcr), the operations on them, and the upgrade to the latest compute version.
//
// The room is an envelope tagged "v0" around the feature list, the consumer requirements and the
// compute definition. The compute definition is tagged by its compute version ("v" and the number);
// one that does not read as any listed one is kept as Unknown (written back as null): such a room
// still reports its features and requirements, but compile and upgrade refuse it.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/json/json.hpp"
#include "vob/json/known_or_unknown.hpp"
#include "vob/media_insights/records.hpp"
#include "vob/media_insights/versions.hpp"
#include "vob/models/consumer_requirements.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::media_insights {

using models::feature::ConsumerRequirements;
using records::CreateMediaInsights;
using records::MediaInsightsCompute;

// A compute definition of any compute version of the list, tagged "v" and the version number.
using version_frame::ComputeOf;
using AnyMediaInsightsCompute = version_frame::Tagged<ComputeOf, BuiltVersions>;

using MediaInsightsComputeOrUnknown = json::KnownOrUnknown<AnyMediaInsightsCompute>;

struct MediaInsightsDcrInner {
    std::vector<std::string> features;
    ConsumerRequirements consumes;
    MediaInsightsComputeOrUnknown compute;
    friend bool operator==(const MediaInsightsDcrInner&, const MediaInsightsDcrInner&) = default;
};
constexpr auto describe(json::For<MediaInsightsDcrInner>) {
    using T = MediaInsightsDcrInner;
    return json::record<T>("MediaInsightsDcrInner", json::required("features", &T::features),
                           json::required("consumes", &T::consumes), json::required("compute", &T::compute));
}

struct MediaInsightsDcr : std::variant<MediaInsightsDcrInner> {
    using variant::variant;
    MediaInsightsDcrInner& inner() { return std::get<0>(*this); }
    const MediaInsightsDcrInner& inner() const { return std::get<0>(*this); }
};
constexpr auto describe(json::For<MediaInsightsDcr>) {
    return json::tagged<MediaInsightsDcr>("MediaInsightsDcr", json::newtype<0>("v0"));
}

// A creation request of any compute version of the list, tagged likewise; only read.
using version_frame::CreateOf;
using CreateMediaInsightsDcr = version_frame::Tagged<CreateOf, BuiltVersions>;

// The room a creation request describes, by the create function of the request's version.
error::Result<MediaInsightsDcr> create(CreateMediaInsightsDcr request);
// The room compiled by the compiler of its own compute version; an Unknown compute fails.
error::Result<media::graph::CompiledRoom> compile(const MediaInsightsDcr& room);
// The room with its compute definition stepped up to the latest version; an Unknown compute
// fails. Features and requirements are kept as they are.
error::Result<MediaInsightsDcr> convert_any_to_latest(MediaInsightsDcr room);

// Whole texts: reading failures become a CompileError with the reader's message and place.
error::Result<MediaInsightsDcr> read(std::string_view text);
std::string write(const MediaInsightsDcr& room);

}  // namespace vob::media_insights

// The envelopes' JSON is compiled once, in data_room.cpp.
VOB_JSON_EXTERN(vob::media_insights::MediaInsightsDcr);
VOB_JSON_EXTERN(vob::media_insights::CreateMediaInsightsDcr);
