/*
 * Implements the media-insights room operations over the versioned compute definitions. create
 * sends a tagged creation request to its own version's create and wraps the result in the v0
 * envelope. compile and convert_any_to_latest dispatch on the stored compute's version index and
 * refuse an Unknown compute. read and write convert whole JSON texts, and the JSON code of both
 * envelopes is instantiated here.
 */
#include "vob/media_insights/data_room.hpp"

namespace vob::media_insights {

error::Result<MediaInsightsDcr> create(CreateMediaInsightsDcr request) {
    return version_frame::take_version(std::move(request), [&]<std::size_t I>(auto&& r) -> error::Result<MediaInsightsDcr> {
        using V = version_frame::VersionAt<I, BuiltVersions>;
        auto created = V::create(std::move(r));
        if (!created) return std::unexpected(std::move(created.error()));
        return MediaInsightsDcr(MediaInsightsDcrInner{
            std::move(created->features), std::move(created->consumes),
            MediaInsightsComputeOrUnknown::of(AnyMediaInsightsCompute(std::in_place_index<I>, std::move(created->compute)))});
    });
}

error::Result<media::graph::CompiledRoom> compile(const MediaInsightsDcr& room) {
    const MediaInsightsDcrInner& inner = room.inner();
    const AnyMediaInsightsCompute* compute = inner.compute.get();
    if (!compute) return error::fail("Unknown media insights computation definition");
    // The stored compute's run-time index picks the version, so each compute is compiled by the
    // code of the version it is stored as.
    return version_frame::with_version_index<BuiltVersions>(compute->index(), [&]<std::size_t I>() {
        return version_frame::VersionAt<I, BuiltVersions>::compile(std::get<I>(*compute), inner.features, inner.consumes);
    });
}

error::Result<MediaInsightsDcr> convert_any_to_latest(MediaInsightsDcr room) {
    MediaInsightsDcrInner& inner = room.inner();
    if (!inner.compute.is_known()) return error::fail("Cannot convert an unknown compute payload to a next version");
    auto latest = version_frame::upgrade_to_latest(std::move(*inner.compute.known));
    if (!latest) return std::unexpected(std::move(latest.error()));
    // Only the compute is replaced; the features and consumer requirements stay in the moved-in
    // room that is returned.
    inner.compute = MediaInsightsComputeOrUnknown::of(std::move(*latest));
    return room;
}

error::Result<MediaInsightsDcr> read(std::string_view text) {
    auto room = json::from_text<MediaInsightsDcr>(text);
    // Reader failures are converted to a CompileError.
    if (!room) return std::unexpected(error::CompileError::from(room.error()));
    return std::move(*room);
}

std::string write(const MediaInsightsDcr& room) {
    std::string out;
    out.reserve(128);
    json::append_text(out, room);
    return out;
}

}  // namespace vob::media_insights

VOB_JSON_INSTANTIATE(vob::media_insights::MediaInsightsDcr);
VOB_JSON_INSTANTIATE(vob::media_insights::CreateMediaInsightsDcr);
