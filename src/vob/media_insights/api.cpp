#include "vob/media_insights/api.hpp"

#include "vob/media_insights/data_room.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::media_insights {

namespace data_room {

error::Result<std::string> create_serialized(std::string_view input) {
    auto request = json::from_text<CreateMediaInsightsDcr>(input);
    if (!request) return std::unexpected(error::CompileError::from(request.error()));
    auto room = create(std::move(*request));
    if (!room) return std::unexpected(std::move(room.error()));
    return write(*room);
}

error::Result<std::string> compile_serialized(std::string_view input) {
    auto room = read(input);
    if (!room) return std::unexpected(std::move(room.error()));
    auto compiled = compile(*room);
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    return proto::data_room::encode_data_room(*compiled);
}

error::Result<std::vector<std::string>> get_features_serialized(std::string_view input) {
    auto room = read(input);
    if (!room) return std::unexpected(std::move(room.error()));
    return std::move(room->inner().features);
}

error::Result<std::string> get_requirements_serialized(std::string_view input) {
    auto room = read(input);
    if (!room) return std::unexpected(std::move(room.error()));
    std::string out;
    out.reserve(128);
    json::append_text(out, room->inner().consumes);
    return out;
}

error::Result<feature::ConsumerRequirements> read_consumer_requirements(std::string_view input) {
    auto room = read(input);
    if (!room) return std::unexpected(std::move(room.error()));
    return std::move(room->inner().consumes);
}

error::Result<MediaInsightsDcr> read_for_upgrade(std::string_view input) {
    auto room = json::from_text<MediaInsightsDcr>(input);
    if (!room) return error::fail(room.error().debug());
    return std::move(*room);
}

}  // namespace data_room

}  // namespace vob::media_insights
