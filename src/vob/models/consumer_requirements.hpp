// What a media room needs from the data lab that feeds it (ConsumerRequirements), and the test
// of a data lab's offer (Requirements) against it. Media-insights and RA-vazev rooms carry it as
// their member "consumes"; the data-lab compatibility checks call is_compatible_with.
#pragma once

#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "vob/json/json.hpp"
#include "vob/models/feature.hpp"

namespace vob::models::feature {

// A condition over flags: {"or":[...]}, {"and":[...]}, {"exclusiveOr":[...]} or {"has":flag}.
struct RequirementOp
    : std::variant<std::vector<RequirementOp>, std::vector<RequirementOp>, std::vector<RequirementOp>, RequirementFlag> {
    using variant::variant;

    static constexpr std::size_t OR = 0, AND = 1, EXCLUSIVE_OR = 2, HAS = 3;

    static RequirementOp any_of(std::vector<RequirementOp> ops) { return RequirementOp(std::in_place_index<OR>, std::move(ops)); }
    static RequirementOp all_of(std::vector<RequirementOp> ops) { return RequirementOp(std::in_place_index<AND>, std::move(ops)); }
    static RequirementOp exactly_one_of(std::vector<RequirementOp> ops) {
        return RequirementOp(std::in_place_index<EXCLUSIVE_OR>, std::move(ops));
    }
    static RequirementOp has(RequirementFlag flag) { return RequirementOp(std::in_place_index<HAS>, std::move(flag)); }

    // Whether the flags satisfy the condition. A flag with unknown details equals no flag, so a
    // `has` of unknown details is never true. An empty `or` or `exclusiveOr` is false, an empty
    // `and` true.
    bool does_match(std::span<const RequirementFlag* const> flags) const;

    friend bool operator==(const RequirementOp& a, const RequirementOp& b) {
        return static_cast<const variant&>(a) == static_cast<const variant&>(b);
    }
};

constexpr auto describe(json::For<RequirementOp>) {
    return json::tagged<RequirementOp>("RequirementOp", json::newtype<0>("or"), json::newtype<1>("and"),
                                       json::newtype<2>("exclusiveOr"), json::newtype<3>("has"));
}

struct ConsumerRequirements {
    std::vector<RequirementFlag> optional;  // usable when offered
    std::optional<RequirementOp> required;  // the condition the offer must meet; none: no condition

    // The provider's flags (required, then optional) meet `required`, and each flag the provider
    // requires is one the consumer accepts: equal to one of `optional`, or accepted on its own
    // by one operand of the top-level condition.
    bool is_compatible_with(const Requirements& provider) const;

    friend bool operator==(const ConsumerRequirements&, const ConsumerRequirements&) = default;
};

constexpr auto describe(json::For<ConsumerRequirements>) {
    using T = ConsumerRequirements;
    return json::record<T>("ConsumerRequirements", json::required("optional", &T::optional),
                           json::optional("required", &T::required));
}

}  // namespace vob::models::feature
