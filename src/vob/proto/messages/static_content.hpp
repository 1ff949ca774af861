// Configuration of the static-content worker: the `config` of every static node, serving one
// fixed file.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "vob/proto/describe.hpp"

namespace vob::proto::static_content {

struct StaticContent {
    std::string content{};  // bytes: the file, byte for byte
    friend bool operator==(const StaticContent&, const StaticContent&) = default;
};

// Member 1 of the oneof (an empty message) is never used here and is not modelled; static_content
// is member 2.
struct StaticContentConfiguration {
    std::variant<std::monostate, StaticContent> configuration{};
    friend bool operator==(const StaticContentConfiguration&, const StaticContentConfiguration&) = default;
};

// Length-delimited, ready to be a node's `config`.
std::string encode_static_content_configuration(const StaticContentConfiguration& configuration);

// The configuration serving `content`, length-delimited: the bytes of
// encode_static_content_configuration for a StaticContent holding `content`, written without
// copying `content` into one first.
std::string encode_static_content(std::string_view content);

}  // namespace vob::proto::static_content

namespace vob::proto {

template <> struct Describe<static_content::StaticContent> {
    using M = static_content::StaticContent;
    static constexpr std::string_view name = "StaticContent";
    static constexpr auto fields = field_list(bytes(1, "content", &M::content));
};

template <> struct Describe<static_content::StaticContentConfiguration> {
    using M = static_content::StaticContentConfiguration;
    static constexpr std::string_view name = "StaticContentConfiguration";
    static constexpr auto fields = field_list(oneof("configuration", &M::configuration, case_message(2, "static_content")));
};

}  // namespace vob::proto
