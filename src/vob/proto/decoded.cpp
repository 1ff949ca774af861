/*
 * Explains in words why stored bytes that decode to the expected message are not exactly its
 * encoding.
 */
#include "vob/proto/decoded.hpp"

namespace vob::proto {

std::optional<std::string> inexact_encoding(std::string_view what, bool exact_encoding, std::size_t trailing_bytes) {
    std::string text = "Stored ";
    text += what;
    text += " differs from the recompiled one: ";
    // An inexact encoding is reported even when trailing bytes also exist, so only the first
    // reason is ever given.
    if (!exact_encoding) {
        text += "it holds unknown fields or encodes its fields another way";
    } else if (trailing_bytes > 0) {
        text += std::to_string(trailing_bytes) + (trailing_bytes == 1 ? " byte follows it" : " bytes follow it");
    } else {
        return std::nullopt;
    }
    return text;
}

}  // namespace vob::proto
