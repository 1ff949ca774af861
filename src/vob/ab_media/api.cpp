#include "vob/ab_media/api.hpp"

#include <utility>

#include "vob/ab_media/audience/payloads.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::ab_media {
namespace data_room {
error::Result<std::string> create_serialized(std::string_view input) {
    auto request = json::from_text<CreateAbMediaDcr>(input);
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
    return json::to_text(room->inner().consumes);
}

error::Result<AbMediaDcr> read_for_upgrade(std::string_view input) {
    auto room = json::from_text<AbMediaDcr>(input);
    if (!room) return error::fail(room.error().debug());
    return std::move(*room);
}

error::Result<feature::ConsumerRequirements> read_consumer_requirements(std::string_view input) {
    auto room = read(input);
    if (!room) return std::unexpected(std::move(room.error()));
    return std::move(room->inner().consumes);
}
}  // namespace data_room

namespace audience {
error::Result<std::string> get_parameter_payloads_serialized(std::string_view target_ref,
                                                             std::span<const Audience> audiences) {
    auto payloads = get_parameter_payloads(target_ref, audiences);
    if (!payloads) return std::unexpected(std::move(payloads.error()));
    return write_parameter_payloads(*payloads);
}

error::Result<std::vector<std::string>> get_audience_dependency_ids(std::string_view target_ref,
                                                                    std::span<const Audience> audiences) {
    return get_audience_dependencies(target_ref, audiences, {});
}
}  // namespace audience

}  // namespace vob::ab_media
