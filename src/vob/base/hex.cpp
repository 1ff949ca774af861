#include "vob/base/hex.hpp"

#include <cstdio>

namespace vob::base {
namespace {

int digit_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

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
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int values[2];
        for (std::size_t k = 0; k < 2; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            values[k] = digit_value(c);
            if (values[k] < 0) {
                return std::unexpected(HexError{HexError::Kind::InvalidCharacter, c, i + k});
            }
        }
        bytes += static_cast<char>(values[0] << 4 | values[1]);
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
