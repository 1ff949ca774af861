// Requirement flags: what a data lab provides and what a media data room consumes.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/json/json.hpp"
#include "vob/models/format_types.hpp"

namespace vob::models::feature {

struct SupportedFlag {
    friend bool operator==(const SupportedFlag&, const SupportedFlag&) = default;
};
struct DatasetFlag {
    friend bool operator==(const DatasetFlag&, const DatasetFlag&) = default;
};

// What a flag's name stands for: a supported capability, a dataset, or a property with a text
// value. JSON: {"type":"SUPPORTED"}, {"type":"DATASET"}, {"type":"PROPERTY","value":"..."}.
struct RequirementFlagValue : std::variant<SupportedFlag, DatasetFlag, std::string> {
    using variant::variant;

    static RequirementFlagValue supported() { return SupportedFlag{}; }
    static RequirementFlagValue dataset() { return DatasetFlag{}; }
    static RequirementFlagValue property(std::string value) {
        return RequirementFlagValue(std::in_place_index<2>, std::move(value));
    }
};

constexpr auto describe(json::For<RequirementFlagValue>) {
    return json::adjacently_tagged<RequirementFlagValue>(
        "RequirementFlagValue", "type", "value", json::unit<0>("SUPPORTED"),
        json::unit<1>("DATASET"), json::newtype<2>("PROPERTY"));
}

struct UnknownFlagValue {};

// Flag details as read: Known when they read as a RequirementFlagValue, Unknown otherwise
// (nothing of unknown details is kept; they are written as null). Unknown details equal
// nothing, not even other unknown details.
struct KnownOrUnknownRequirementFlagValue : std::variant<RequirementFlagValue, UnknownFlagValue> {
    using variant::variant;
    KnownOrUnknownRequirementFlagValue() : variant(UnknownFlagValue{}) {}

    static KnownOrUnknownRequirementFlagValue known(RequirementFlagValue value) {
        return KnownOrUnknownRequirementFlagValue(std::in_place_index<0>, std::move(value));
    }
    static KnownOrUnknownRequirementFlagValue unknown() { return {}; }

    // Reads any JSON value: Known if it reads as a RequirementFlagValue, Unknown otherwise.
    static KnownOrUnknownRequirementFlagValue parse_if_known(const json::Value& details);

    bool is_known() const { return index() == 0; }
    const RequirementFlagValue* get_known() const { return std::get_if<0>(this); }

    friend bool operator==(const KnownOrUnknownRequirementFlagValue& a,
                           const KnownOrUnknownRequirementFlagValue& b) {
        return a.is_known() && b.is_known() && *a.get_known() == *b.get_known();
    }
};

constexpr auto describe(json::For<KnownOrUnknownRequirementFlagValue>) {
    return json::custom<KnownOrUnknownRequirementFlagValue>(
        [](const json::Value& v) -> json::Converted<KnownOrUnknownRequirementFlagValue> {
            return KnownOrUnknownRequirementFlagValue::parse_if_known(v);
        },
        [](json::Writer& w, const KnownOrUnknownRequirementFlagValue& x) {
            if (const auto* known = x.get_known()) json::write(w, *known);
            else w.null();
        });
}

struct RequirementFlag {
    std::string name;
    KnownOrUnknownRequirementFlagValue details;

    // "MATCHING_DATA_USER_ID_FORMAT" with the format's name as a property.
    static error::Result<RequirementFlag> from_matching_id_format(models::format_types::v0::FormatType format);
    // "MATCHING_DATA_USER_ID_HASHING_ALGORITHM" with "SHA256_HEX", or "UNHASHED" when none.
    static RequirementFlag from_matching_id_hashing_algorithm(
        std::optional<models::format_types::v0::HashingAlgorithm> algorithm);
    // A supported capability.
    static RequirementFlag from_supported(std::string name);

    friend bool operator==(const RequirementFlag&, const RequirementFlag&) = default;
};

constexpr auto describe(json::For<RequirementFlag>) {
    using T = RequirementFlag;
    return json::record<T>("RequirementFlag", json::required("name", &T::name),
                           json::required("details", &T::details));
}

struct Requirements {
    std::vector<RequirementFlag> optional;
    std::vector<RequirementFlag> required;

    bool contains_optional(const RequirementFlag& flag) const;
    bool contains_required(const RequirementFlag& flag) const;

    friend bool operator==(const Requirements&, const Requirements&) = default;
};

constexpr auto describe(json::For<Requirements>) {
    using T = Requirements;
    return json::record<T>("Requirements", json::required("optional", &T::optional),
                           json::required("required", &T::required));
}

}  // namespace vob::models::feature
