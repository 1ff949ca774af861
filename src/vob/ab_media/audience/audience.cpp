/*
 * Implements the Audience accessors by dispatching on the active alternative, and reads audiences
 * from JSON texts one at a time.
 */
#include "vob/ab_media/audience/audience.hpp"

#include <utility>

namespace vob::ab_media::audience {

const std::string& Audience::id() const {
    // The cast to the base std::variant lets std::visit see Audience as the variant it derives
    // from; every alternative has an id member.
    return std::visit([](const auto& a) -> const std::string& { return a.id; },
                      static_cast<const variant&>(*this));
}

const std::string* Audience::source_ref() const {
    if (const auto* l = std::get_if<LookalikeAudience>(this)) return &l->source_ref;
    if (const auto* r = std::get_if<RuleBasedAudience>(this)) return &r->source_ref;
    return nullptr;
}

Audience Audience::without_mutable_fields() const {
    return std::visit(
        [](const auto& a) {
            auto copy = a;
            // Clearing mutable_data means two copies compare equal even when their names, status
            // or creation times differ.
            copy.mutable_data.reset();
            return Audience(std::move(copy));
        },
        static_cast<const variant&>(*this));
}

json::Result<Audience> read_audience(std::string_view text) { return json::from_text<Audience>(text); }

error::Result<std::vector<Audience>> read_audiences(std::span<const std::string> texts) {
    std::vector<Audience> out;
    out.reserve(texts.size());
    for (const auto& text : texts) {
        auto audience = read_audience(text);
        // Audiences already read are dropped along with the failure.
        if (!audience) return error::fail("Failed to convert audience");
        out.push_back(std::move(*audience));
    }
    return out;
}

}  // namespace vob::ab_media::audience
