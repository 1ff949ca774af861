// The audiences of an RA-vazev room: advertiser audiences (uploaded data), lookalike audiences
// grown from a seed audience, and rule-based audiences built from a starting audience, filters
// and combinations. An audience is internally tagged by its member "kind", which may stand
// anywhere in the object.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vob/ab_media/audience/filters.hpp"
#include "vob/base/error.hpp"
#include "vob/json/json.hpp"

namespace vob::ab_media::audience {

enum class Status { Ready, Published, PublishedAsIntermediate };

constexpr auto describe(json::For<Status>) {
    return json::enumeration("Status", json::item(Status::Ready, "ready"),
                             json::item(Status::Published, "published"),
                             json::item(Status::PublishedAsIntermediate, "published_as_intermediate"));
}

// What the audience's owners edit; kept and written back unchanged.
struct MutableAudienceData {
    std::string name;
    Status status = Status::Ready;
    std::optional<std::string> created_at;  // as given, never parsed
    friend bool operator==(const MutableAudienceData&, const MutableAudienceData&) = default;
};

constexpr auto describe(json::For<MutableAudienceData>) {
    using T = MutableAudienceData;
    return json::record<T>("MutableAudienceData", json::required("name", &T::name),
                           json::required("status", &T::status), json::optional("created_at", &T::created_at));
}

// The alternatives are the struct variants of Audience: their errors name them so ("struct
// variant Audience::Lookalike with 5 elements").

struct AdvertiserAudience {
    std::string id;
    std::string audience_type;
    std::optional<std::uint32_t> audience_size;  // carried unchanged
    std::optional<MutableAudienceData> mutable_data;
    friend bool operator==(const AdvertiserAudience&, const AdvertiserAudience&) = default;
};

constexpr auto describe(json::For<AdvertiserAudience>) {
    using T = AdvertiserAudience;
    return json::record<T>("variant Audience::Advertiser", json::required("id", &T::id),
                           json::required("audience_type", &T::audience_type),
                           json::defaulted("audience_size", &T::audience_size),
                           json::optional("mutable", &T::mutable_data));
}

struct LookalikeAudience {
    std::string id;
    std::string source_ref;  // the seed audience
    std::uint32_t reach = 0;  // percent
    std::optional<bool> exclude_seed_audience;  // none stays distinct from false
    std::optional<MutableAudienceData> mutable_data;
    friend bool operator==(const LookalikeAudience&, const LookalikeAudience&) = default;
};

constexpr auto describe(json::For<LookalikeAudience>) {
    using T = LookalikeAudience;
    return json::record<T>("variant Audience::Lookalike", json::required("id", &T::id),
                           json::required("source_ref", &T::source_ref), json::required("reach", &T::reach),
                           json::optional("exclude_seed_audience", &T::exclude_seed_audience),
                           json::optional("mutable", &T::mutable_data));
}

struct RuleBasedAudience {
    std::string id;
    std::string source_ref;  // the starting audience
    std::optional<AudienceFilters> filters;
    std::optional<std::vector<AudienceCombinator>> combine;  // none stays distinct from empty
    std::optional<MutableAudienceData> mutable_data;
    friend bool operator==(const RuleBasedAudience&, const RuleBasedAudience&) = default;
};

constexpr auto describe(json::For<RuleBasedAudience>) {
    using T = RuleBasedAudience;
    return json::record<T>("variant Audience::RuleBased", json::required("id", &T::id),
                           json::required("source_ref", &T::source_ref), json::optional("filters", &T::filters),
                           json::optional("combine", &T::combine), json::optional("mutable", &T::mutable_data));
}

struct Audience : std::variant<AdvertiserAudience, LookalikeAudience, RuleBasedAudience> {
    using Advertiser = AdvertiserAudience;
    using Lookalike = LookalikeAudience;
    using RuleBased = RuleBasedAudience;
    using variant::variant;

    const std::string& id() const;
    const LookalikeAudience* as_lookalike() const { return std::get_if<LookalikeAudience>(this); }
    // The audience's own source_ref; none for an advertiser audience.
    const std::string* source_ref() const;
    // A copy without its mutable part.
    Audience without_mutable_fields() const;

    friend bool operator==(const Audience&, const Audience&) = default;
};

constexpr auto describe(json::For<Audience>) {
    return json::internally_tagged<Audience>("Audience", "kind", json::newtype<AdvertiserAudience>("advertiser"),
                                             json::newtype<LookalikeAudience>("lookalike"),
                                             json::newtype<RuleBasedAudience>("rulebased"));
}

// One audience from one JSON text (only whitespace may follow it).
json::Result<Audience> read_audience(std::string_view text);

// One audience per text, in order; the first text that does not read fails with
// "Failed to convert audience" (the reader's own error is not passed on).
error::Result<std::vector<Audience>> read_audiences(std::span<const std::string> texts);

}  // namespace vob::ab_media::audience
