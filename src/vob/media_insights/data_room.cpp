#include "vob/media_insights/data_room.hpp"

#include "vob/media_insights/v4/version.hpp"
#include "vob/media_insights/v5/version.hpp"

namespace vob::media_insights::data_room {
namespace {

// Versions 0 to 3 are read, reported on and upgraded, but not yet created or compiled.
std::string not_built(unsigned version) {
    return "Media-insights compute version v" + std::to_string(version) + " is not built yet";
}

}  // namespace

error::Result<MediaInsightsDcr> create(CreateMediaInsightsDcr request) {
    return std::visit(
        [](auto&& r) -> error::Result<MediaInsightsDcr> {
            constexpr unsigned V = std::decay_t<decltype(r)>::version;
            if constexpr (V == 5) return v5::create_wrapper(std::move(r));
            else if constexpr (V == 4) return v4::create_wrapper(std::move(r));
            else return error::fail(not_built(V));
        },
        static_cast<CreateMediaInsightsVariant&&>(request));
}

error::Result<proto::data_room::DataRoom> compile(const MediaInsightsDcr& room) {
    const MediaInsightsDcrInner& inner = room.inner();
    const AnyMediaInsightsCompute* compute = inner.compute.get();
    if (!compute) return error::fail("Unknown media insights computation definition");
    return std::visit(
        [&](const auto& c) -> error::Result<proto::data_room::DataRoom> {
            constexpr unsigned V = std::decay_t<decltype(c)>::version;
            if constexpr (V == 5) return v5::compile(c, inner.features, inner.consumes);
            else if constexpr (V == 4) return v4::compile(c, inner.features, inner.consumes);
            else return error::fail(not_built(V));
        },
        static_cast<const MediaInsightsComputeVariant&>(*compute));
}

namespace {
template <unsigned V>
MediaInsightsCompute<records::latest_compute_version> to_latest(MediaInsightsCompute<V> compute) {
    if constexpr (V == records::latest_compute_version) return compute;
    else return to_latest<V + 1>(records::next_version(std::move(compute)));
}
}  // namespace

error::Result<MediaInsightsDcr> convert_any_to_latest(MediaInsightsDcr room) {
    MediaInsightsDcrInner& inner = room.inner();
    if (!inner.compute.is_known()) return error::fail("Cannot convert an unknown compute payload to a next version");
    auto latest = std::visit([](auto&& c) { return to_latest(std::move(c)); },
                             static_cast<MediaInsightsComputeVariant&&>(std::move(*inner.compute.known)));
    inner.compute = MediaInsightsComputeOrUnknown::of(AnyMediaInsightsCompute(std::move(latest)));
    return room;
}

error::Result<MediaInsightsDcr> read(std::string_view text) {
    auto room = json::from_text<MediaInsightsDcr>(text);
    if (!room) return std::unexpected(error::CompileError::from(room.error()));
    return std::move(*room);
}

std::string write(const MediaInsightsDcr& room) {
    std::string out;
    out.reserve(128);
    json::append_text(out, room);
    return out;
}

}  // namespace vob::media_insights::data_room
