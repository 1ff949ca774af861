#include "vob/proto/messages/static_content.hpp"

#include "vob/proto/codec.hpp"

namespace vob::proto::static_content {

std::string encode_static_content_configuration(const StaticContentConfiguration& configuration) { return encode_length_prefixed(configuration); }

}  // namespace vob::proto::static_content
