#include "vob/media_insights/api.hpp"

#include <utility>

#include "vob/media/entry_points.hpp"
#include "vob/media_insights/data_room.hpp"

namespace vob::media_insights {

namespace data_room {
namespace {

struct Rooms {
    using Create = CreateMediaInsightsDcr;
    using Room = MediaInsightsDcr;
    static error::Result<Room> read(std::string_view text) { return data_room::read(text); }
    static error::Result<Room> create(Create request) { return data_room::create(std::move(request)); }
    static error::Result<proto::data_room::DataRoom> compile(const Room& room) { return data_room::compile(room); }
    static std::string write(const Room& room) { return data_room::write(room); }
};

}  // namespace

error::Result<std::string> create_serialized(std::string_view input) { return media::entry::create_serialized<Rooms>(input); }
error::Result<std::string> compile_serialized(std::string_view input) {
    return media::entry::compile_serialized<Rooms>(input);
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
