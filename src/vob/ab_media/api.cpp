#include "vob/ab_media/api.hpp"

#include <utility>

#include "vob/ab_media/audience/payloads.hpp"

namespace vob::ab_media {
namespace {
constexpr const char* rooms_not_built = "RA-vazev rooms are not built yet";
}  // namespace

namespace data_room {
error::Result<std::string> create_serialized(std::string_view) { return error::fail(rooms_not_built); }
error::Result<std::string> compile_serialized(std::string_view) { return error::fail(rooms_not_built); }
error::Result<std::vector<std::string>> get_features_serialized(std::string_view) {
    return error::fail(rooms_not_built);
}
error::Result<std::string> get_requirements_serialized(std::string_view) { return error::fail(rooms_not_built); }
error::Result<std::string> upgrade_to_latest_serialized(std::string_view) { return error::fail(rooms_not_built); }
error::Result<feature::ConsumerRequirements> read_consumer_requirements(std::string_view) {
    return error::fail(rooms_not_built);
}
}  // namespace data_room

namespace request {
error::Result<std::string> compile_serialized(std::string_view, std::string_view) {
    return error::fail(rooms_not_built);
}
}  // namespace request

namespace response {
error::Result<std::string> decompile_serialized(std::string_view, std::string_view) {
    return error::fail(rooms_not_built);
}
}  // namespace response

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
