#include "vob/media_insights/api.hpp"

#include <utility>

#include "vob/media/entry_points.hpp"
#include "vob/media_insights/data_room.hpp"

namespace vob::media_insights {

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
error::Result<feature::ConsumerRequirements> read_consumer_requirements(std::string_view input) {
    return media::entry::read_consumer_requirements<Rooms>(input);
}
error::Result<MediaInsightsDcr> read_for_upgrade(std::string_view input) {
    return media::entry::read_for_upgrade<Rooms>(input);
}

}  // namespace data_room

}  // namespace vob::media_insights
