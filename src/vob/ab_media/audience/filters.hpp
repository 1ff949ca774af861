// The rules of a rule-based audience: attribute filters joined by one boolean operator, and
// combinations with other audiences. They are kept and written back as read; the enclave-side
// package applies them. Only a combinator's source_ref means something here: the dependency
// graph follows it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vob/json/json.hpp"

namespace vob::ab_media::audience {

enum class BooleanOp { And, Or };

constexpr auto describe(json::For<BooleanOp>) {
    return json::enumeration("BooleanOp", json::item(BooleanOp::And, "and"), json::item(BooleanOp::Or, "or"));
}

enum class FilterOperator { ContainsAnyOf, ContainsNoneOf, ContainsAllOf, Empty, NotEmpty };

constexpr auto describe(json::For<FilterOperator>) {
    using F = FilterOperator;
    return json::enumeration("FilterOperator", json::item(F::ContainsAnyOf, "contains_any_of"),
                             json::item(F::ContainsNoneOf, "contains_none_of"),
                             json::item(F::ContainsAllOf, "contains_all_of"), json::item(F::Empty, "empty"),
                             json::item(F::NotEmpty, "not_empty"));
}

enum class CombineOperator { Intersect, Union, Diff };

constexpr auto describe(json::For<CombineOperator>) {
    using C = CombineOperator;
    return json::enumeration("CombineOperator", json::item(C::Intersect, "intersect"),
                             json::item(C::Union, "union"), json::item(C::Diff, "diff"));
}

// One test of an attribute. No rule on content: "empty" may carry values, "contains_any_of"
// may have none.
struct AudienceFilter {
    FilterOperator op = FilterOperator::ContainsAnyOf;
    std::string attribute;
    std::optional<std::vector<std::string>> values;  // none stays distinct from an empty list
    friend bool operator==(const AudienceFilter&, const AudienceFilter&) = default;
};

constexpr auto describe(json::For<AudienceFilter>) {
    using T = AudienceFilter;
    return json::record<T>("AudienceFilter", json::required("operator", &T::op),
                           json::required("attribute", &T::attribute), json::optional("values", &T::values));
}

struct AudienceFilters {
    BooleanOp boolean_op = BooleanOp::And;
    std::vector<AudienceFilter> filters;
    friend bool operator==(const AudienceFilters&, const AudienceFilters&) = default;
};

constexpr auto describe(json::For<AudienceFilters>) {
    using T = AudienceFilters;
    return json::record<T>("AudienceFilters", json::required("boolean_op", &T::boolean_op),
                           json::required("filters", &T::filters));
}

// Combines the audience with the one named by source_ref.
struct AudienceCombinator {
    CombineOperator op = CombineOperator::Intersect;
    std::string source_ref;
    std::optional<AudienceFilters> filters;
    friend bool operator==(const AudienceCombinator&, const AudienceCombinator&) = default;
};

constexpr auto describe(json::For<AudienceCombinator>) {
    using T = AudienceCombinator;
    return json::record<T>("AudienceCombinator", json::required("operator", &T::op),
                           json::required("source_ref", &T::source_ref), json::optional("filters", &T::filters));
}

}  // namespace vob::ab_media::audience
