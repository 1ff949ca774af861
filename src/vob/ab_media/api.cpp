#include "vob/ab_media/api.hpp"

#include <utility>

#include "vob/ab_media/audience/payloads.hpp"
#include "vob/media/entry_points.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::ab_media {
namespace data_room {
// The family's rooms as the shared entry points reach them.
using Rooms = media::entry::Rooms<&read, &create, &compile, &write>;

error::Result<std::string> create_serialized(std::string_view input) { return media::entry::create_serialized<Rooms>(input); }
error::Result<std::string> compile_serialized(std::string_view input) {
    return media::entry::compile_serialized<Rooms>(input);
}

error::Result<base::SizedBytes> compile_sized(std::string_view input) {
    return media::entry::compile_sized<Rooms>(input);
}
error::Result<std::vector<std::string>> get_features_serialized(std::string_view input) {
    return media::entry::get_features_serialized<Rooms>(input);
}
error::Result<std::string> get_requirements_serialized(std::string_view input) {
    return media::entry::get_requirements_serialized<Rooms>(input);
}
error::Result<AbMediaDcr> read_for_upgrade(std::string_view input) { return media::entry::read_for_upgrade<Rooms>(input); }
error::Result<feature::ConsumerRequirements> read_consumer_requirements(std::string_view input) {
    return media::entry::read_consumer_requirements<Rooms>(input);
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
