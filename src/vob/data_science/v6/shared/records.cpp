/*
 * Builds the text "tuple variant Type::Variant", with the variant's first letter in upper case.
 */
#include "vob/data_science/v6/shared/records.hpp"

namespace vob::data_science::v6::shared {

std::string tuple_variant_expecting(std::string_view type, std::string_view variant) {
    std::string text = "tuple variant ";
    text += type;
    text += "::";
    // An empty variant gives just "tuple variant Type::".
    if (!variant.empty()) {
        const char first = variant.front();
        // Only ASCII a to z is raised, so "s3Sink" becomes "S3Sink" and any other first character
        // is kept as it is.
        text += (first >= 'a' && first <= 'z') ? static_cast<char>(first - 'a' + 'A') : first;
        text += variant.substr(1);
    }
    return text;
}

}  // namespace vob::data_science::v6::shared
