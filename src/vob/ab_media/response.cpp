#include "vob/ab_media/api.hpp"
#include "vob/ab_media/request.hpp"

namespace vob::ab_media::response {

error::Result<std::string> decompile_serialized(std::string_view input, std::string_view gcg_response_serialized) {
    return media::decompile_response<request::AbMediaFamily>(input, gcg_response_serialized);
}

}  // namespace vob::ab_media::response
