/*
 * Gives the names and display text of format types and hashing algorithms, looking the names up in
 * their JSON enumeration descriptions.
 */
#include "vob/models/format_types.hpp"

namespace vob::models::format_types::v0 {

namespace {
template <class E>
std::string_view name_of(E value) {
    for (const auto& item : json::description_of<E>.items) {
        if (item.value == value) return item.name;
    }
    // A value that the description does not list gets an empty view.
    return {};
}
}  // namespace

std::string_view name(FormatType format) { return name_of(format); }
std::string_view name(HashingAlgorithm algorithm) { return name_of(algorithm); }

std::string display(FormatType format) { return json::to_text(format); }

}  // namespace vob::models::format_types::v0
