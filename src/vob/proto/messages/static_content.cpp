#include "vob/proto/messages/static_content.hpp"

#include "vob/proto/codec.hpp"

namespace vob::proto::static_content {

namespace {

// The same two messages over a file kept elsewhere: encoding them writes its bytes straight into
// the configuration, without a copy first.
struct StaticContentView {
    std::string_view content;
};
struct StaticContentConfigurationView {
    std::variant<std::monostate, StaticContentView> configuration;
};

}  // namespace

}  // namespace vob::proto::static_content

namespace vob::proto {

template <> struct Describe<static_content::StaticContentView> {
    using M = static_content::StaticContentView;
    static constexpr std::string_view name = Describe<static_content::StaticContent>::name;
    static constexpr auto fields = field_list(bytes(1, "content", &M::content));
};

template <> struct Describe<static_content::StaticContentConfigurationView> {
    using M = static_content::StaticContentConfigurationView;
    static constexpr std::string_view name = Describe<static_content::StaticContentConfiguration>::name;
    static constexpr auto fields = field_list(oneof("configuration", &M::configuration, case_message(2, "static_content")));
};

}  // namespace vob::proto

namespace vob::proto::static_content {

std::string encode_static_content_configuration(const StaticContentConfiguration& configuration) { return encode_length_prefixed(configuration); }

std::string encode_static_content(std::string_view content) {
    return encode_length_prefixed(StaticContentConfigurationView{.configuration = StaticContentView{content}});
}

}  // namespace vob::proto::static_content
