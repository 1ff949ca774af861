#include "vob/base/hex.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

namespace vob::base {
namespace {

constexpr std::uint8_t not_a_digit = 0xFF;

// The value of every byte that is a hexadecimal digit (either case); not_a_digit for the others.
constexpr std::array<std::uint8_t, 256> digit_values = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(not_a_digit);
    for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) values[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) values[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    return values;
}();

// Appends the UTF-8 form of a code point below U+0100.
void append_latin1(std::string& out, unsigned char c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The offending byte is shown as the character of the same code point, quoted and escaped:
// the usual backslash escapes for NUL, tab, line feed, carriage return, quote and backslash,
// and \u{..} for every other character that does not print (controls, the no-break space and
// the soft hyphen).
std::string quoted_character(unsigned char c) {
    std::string out = "'";
    switch (c) {
        case '\0': out += "\\0"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\'': out += "\\'"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u{%x}", c);
                out += escape;
            } else {
                append_latin1(out, c);
            }
    }
    out += '\'';
    return out;
}

std::expected<std::string, HexError> decode_digits(std::string_view text) {
    std::string bytes(text.size() / 2, '\0');
    for (std::size_t i = 0; i < text.size(); i += 2) {
        std::uint8_t values[2];
        for (std::size_t k = 0; k < 2; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            values[k] = digit_values[c];
            if (values[k] == not_a_digit) {
                return std::unexpected(HexError{HexError::Kind::InvalidCharacter, c, i + k});
            }
        }
        bytes[i / 2] = static_cast<char>(values[0] << 4 | values[1]);
    }
    return bytes;
}

}  // namespace

std::string HexError::message() const {
    switch (kind) {
        case Kind::InvalidCharacter:
            return "Invalid character " + quoted_character(byte) + " at position " + std::to_string(position);
        case Kind::OddLength:
            return "Odd number of digits";
        case Kind::InvalidStringLength:
            return "Invalid string length";
    }
    return {};
}

std::expected<std::string, HexError> decode_hex(std::string_view text) {
    if (text.size() % 2 != 0) return std::unexpected(HexError{HexError::Kind::OddLength});
    return decode_digits(text);
}

std::expected<std::string, HexError> decode_hex_exact(std::string_view text, std::size_t size) {
    if (text.size() % 2 != 0) return std::unexpected(HexError{HexError::Kind::OddLength});
    if (text.size() / 2 != size) return std::unexpected(HexError{HexError::Kind::InvalidStringLength});
    return decode_digits(text);
}

}  // namespace vob::base
