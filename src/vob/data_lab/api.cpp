#include "vob/data_lab/api.hpp"

namespace vob::data_lab::compiler {
namespace {
constexpr const char* not_built = "data labs are not built yet";
}  // namespace

error::Result<std::string> create_data_lab_serialized(std::string_view) { return error::fail(not_built); }
error::Result<std::string> compile_data_lab_serialized(std::string_view) { return error::fail(not_built); }
error::Result<std::vector<std::string>> get_data_lab_features_serialized(std::string_view) {
    return error::fail(not_built);
}
error::Result<std::string> update_enclave_specifications_serialized(std::string_view, std::string_view,
                                                                    std::string_view, std::string_view) {
    return error::fail(not_built);
}
error::Result<bool> is_data_lab_compatible_with_lookalike_media_dcr_serialized(std::string_view, std::string_view) {
    return error::fail(not_built);
}
error::Result<bool> is_data_lab_compatible_with_media_insights_dcr_serialized(std::string_view, std::string_view) {
    return error::fail(not_built);
}
error::Result<bool> is_data_lab_compatible_with_ab_media_dcr_serialized(std::string_view, std::string_view) {
    return error::fail(not_built);
}

}  // namespace vob::data_lab::compiler
