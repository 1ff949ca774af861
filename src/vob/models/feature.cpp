/*
 * Builds requirement flags from matching-data settings and reads flag details without failing.
 * parse_if_known maps any JSON to Known or Unknown details, the factories always yield Known
 * details, and the contains_ searches compare whole flags, so a flag with Unknown details is never
 * found.
 */
#include "vob/models/feature.hpp"

#include <algorithm>

namespace vob::models::feature {

KnownOrUnknownRequirementFlagValue KnownOrUnknownRequirementFlagValue::parse_if_known(
    const json::Value& details) {
    auto value = json::from_value<RequirementFlagValue>(details);
    // A value that does not read as a RequirementFlagValue becomes Unknown instead of an error, so
    // one unreadable flag cannot reject the whole record.
    if (!value) return unknown();
    return known(std::move(*value));
}

error::Result<RequirementFlag> RequirementFlag::from_matching_id_format(
    models::format_types::v0::FormatType format) {
    const std::string_view text = models::format_types::v0::name(format);
    // A format with no string name cannot become a property flag, so the caller gets an error
    // quoting its display form.
    if (text.empty()) {
        return error::fail("Cannot convert format type '" + models::format_types::v0::display(format) +
                           "' to a string value");
    }
    return RequirementFlag{"MATCHING_DATA_USER_ID_FORMAT",
                           KnownOrUnknownRequirementFlagValue::known(
                               RequirementFlagValue::property(std::string(text)))};
}

RequirementFlag RequirementFlag::from_matching_id_hashing_algorithm(
    std::optional<models::format_types::v0::HashingAlgorithm> algorithm) {
    std::string value = algorithm ? std::string(models::format_types::v0::name(*algorithm)) : "UNHASHED";
    return RequirementFlag{
        "MATCHING_DATA_USER_ID_HASHING_ALGORITHM",
        KnownOrUnknownRequirementFlagValue::known(RequirementFlagValue::property(std::move(value)))};
}

RequirementFlag RequirementFlag::from_supported(std::string name) {
    return RequirementFlag{std::move(name),
                           KnownOrUnknownRequirementFlagValue::known(RequirementFlagValue::supported())};
}

bool Requirements::contains_optional(const RequirementFlag& flag) const {
    // Linear search by flag equality: name and known details must both match.
    return std::find(optional.begin(), optional.end(), flag) != optional.end();
}

bool Requirements::contains_required(const RequirementFlag& flag) const {
    return std::find(required.begin(), required.end(), flag) != required.end();
}

}  // namespace vob::models::feature
