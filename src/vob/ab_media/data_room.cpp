/*
 * Implements the room operations: create and compile pick a compute version at run time and hand
 * the work to that version's own struct, convert_any_to_latest replaces only the compute member,
 * and read and write go through the JSON code that the last two lines instantiate once for the
 * whole program.
 */
#include "vob/ab_media/data_room.hpp"

namespace vob::ab_media {

error::Result<AbMediaDcr> create(CreateAbMediaDcr request) {
    return version_frame::take_version(std::move(request), [&]<std::size_t I>(auto&& r) -> error::Result<AbMediaDcr> {
        using V = version_frame::VersionAt<I, BuiltVersions>;
        auto created = V::create(std::move(r));
        if (!created) return std::unexpected(std::move(created.error()));
        return room_of<V::number>(std::move(created->features), std::move(created->consumes), std::move(created->compute));
    });
}

error::Result<media::graph::CompiledRoom> compile(const AbMediaDcr& room) {
    const AbMediaDcrInner& inner = room.inner();
    const AbMediaCompute* compute = inner.compute.get();
    // A null pointer is the Unknown case, which has no version index to dispatch on.
    if (!compute) return error::fail("Unknown media insights computation definition");
    return version_frame::with_version_index<BuiltVersions>(compute->index(), [&]<std::size_t I>() {
        return version_frame::VersionAt<I, BuiltVersions>::compile(std::get<I>(*compute), inner.features, inner.consumes);
    });
}

error::Result<AbMediaDcr> convert_any_to_latest(AbMediaDcr room) {
    AbMediaDcrInner& inner = room.inner();
    if (!inner.compute.is_known()) return error::fail("Cannot convert an unknown compute payload to a next version");
    // The known compute is moved out first, so on failure the room is dropped rather than returned
    // with an emptied compute.
    auto latest = version_frame::upgrade_to_latest(std::move(*inner.compute.known));
    if (!latest) return std::unexpected(std::move(latest.error()));
    inner.compute = AbMediaComputeOrUnknown::of(std::move(*latest));
    return room;
}

error::Result<AbMediaDcr> read(std::string_view text) {
    auto room = json::from_text<AbMediaDcr>(text);
    if (!room) return std::unexpected(error::CompileError::from(room.error()));
    return std::move(*room);
}

std::string write(const AbMediaDcr& room) {
    std::string out;
    out.reserve(512);
    json::append_text(out, room);
    return out;
}

}  // namespace vob::ab_media

VOB_JSON_INSTANTIATE(vob::ab_media::AbMediaDcr);
VOB_JSON_INSTANTIATE(vob::ab_media::CreateAbMediaDcr);
