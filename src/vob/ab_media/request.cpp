#include "vob/ab_media/request.hpp"

#include "vob/ab_media/api.hpp"

namespace vob::ab_media::request {

error::Result<std::string> compile_serialized(std::string_view input, std::string_view user_auth_serialized) {
    return media::compile_request<AbMediaFamily>(input, user_auth_serialized);
}

}  // namespace vob::ab_media::request

namespace vob::ab_media::response {

error::Result<std::string> decompile_serialized(std::string_view input, std::string_view gcg_response_serialized) {
    return media::decompile_response<request::AbMediaFamily>(input, gcg_response_serialized);
}

}  // namespace vob::ab_media::response
