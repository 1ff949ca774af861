// Hexadecimal text to bytes. Digits 0-9, a-f and A-F; two digits per byte, high digit first.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace vob::base {

// Why a hexadecimal text could not be decoded. Its message is shown to callers as it is.
struct HexError {
    enum class Kind { InvalidCharacter, OddLength, InvalidStringLength };

    Kind kind;
    // For InvalidCharacter: the offending byte and its zero-based position in the text.
    unsigned char byte = 0;
    std::size_t position = 0;

    // "Invalid character 'g' at position 1", "Odd number of digits" or "Invalid string length".
    std::string message() const;
    friend bool operator==(const HexError&, const HexError&) = default;
};

// The message of a CompileError built from a HexError (see CompileError::from).
inline std::string compile_error_message(const HexError& error) { return error.message(); }

// Decodes hexadecimal text of any even length. An odd length is reported before any character.
std::expected<std::string, HexError> decode_hex(std::string_view text);

// Decodes hexadecimal text that must describe exactly `size` bytes: an odd length is reported
// first, then a length other than 2 * size, then the first invalid character.
std::expected<std::string, HexError> decode_hex_exact(std::string_view text, std::size_t size);

}  // namespace vob::base
