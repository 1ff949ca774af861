// Base64 text to bytes: the standard alphabet (A-Z, a-z, 0-9, "+", "/"), "=" padding accepted
// but not required, and a last symbol that carries bits beyond the decoded bytes refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vob::base {

// Why a base64 text could not be decoded. Its message is shown to callers as it is.
struct Base64Error {
    enum class Kind { InvalidByte, InvalidLength, InvalidLastSymbol };

    Kind kind;
    // For InvalidByte and InvalidLastSymbol: the byte and its zero-based offset in the text.
    std::uint8_t byte = 0;
    std::size_t offset = 0;

    // "Invalid byte 33, offset 0.", "Encoded text cannot have a 6-bit remainder." or
    // "Invalid last symbol 66, offset 1.".
    std::string message() const;
    friend bool operator==(const Base64Error&, const Base64Error&) = default;
};

// The message of a CompileError built from a Base64Error (see CompileError::from).
inline std::string compile_error_message(const Base64Error& error) { return error.message(); }

// Decodes base64 text.
//
// The text is read in blocks of eight symbols. Every block but the last holds only alphabet
// symbols. The last block may end in "=" padding: a "=" in the first two places of a group of
// four, or followed by anything but more "=", is an invalid byte (reported at the first "=").
// A text whose length leaves one or five symbols in the last block cannot be decoded; this is
// checked before anything else, except that an invalid last symbol is then reported as such.
std::expected<std::string, Base64Error> decode_base64(std::string_view text);

}  // namespace vob::base
