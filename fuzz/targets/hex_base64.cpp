// Hexadecimal and base64 decoding of outside text (pins, attestation specifications).
// The input is read three ways: as hexadecimal text, as base64 text, and as raw bytes whose own
// encodings must decode back to them.
// fuzz-links: vob_base
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/check.hpp"
#include "vob/base/base64.hpp"
#include "vob/base/hex.hpp"

namespace {

using vob::base::Base64Error;
using vob::base::HexError;

// Lowercase only, so encode_hex always yields lowercase text, and check_hex compares it with
// lower(text) for that reason.
constexpr std::string_view hex_digits = "0123456789abcdef";
constexpr std::string_view base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Both letter cases count as digits here; the InvalidCharacter checks use this as the definition
// of a valid hex character.
bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Two digits per byte, high nibble first: byte 167 gives 167 >> 4 = 10 ('a') and 167 & 15 = 7
// ('7'), so "a7".
std::string encode_hex(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += hex_digits[b >> 4];
        out += hex_digits[b & 15];
    }
    return out;
}

// Only ASCII letters change; every other byte passes through, so mixed-case hex can be compared
// with encode_hex output.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string encode_base64(std::string_view bytes, bool pad) {
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes are packed into 24 bits and read as four 6-bit alphabet indices, highest
        // first.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int k = 3; k >= 0; --k) out += base64_alphabet[(v >> (6 * k)) & 63];
    }
    // One or two bytes may remain. "M" (77) gives v = 77 << 16, indices 19 ('T') and 16 ('Q'), so
    // "TQ" or, padded, "TQ==".
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += base64_alphabet[(v >> 18) & 63];
        out += base64_alphabet[(v >> 12) & 63];
        if (left == 2) out += base64_alphabet[(v >> 6) & 63];
        if (pad) out.append(3 - left, '=');
    }
    return out;
}

void check_hex(std::string_view text) {
    const auto decoded = vob::base::decode_hex(text);
    if (decoded) {
        // Success means an even length and exactly one byte per two characters.
        VOB_FUZZ_CHECK(text.size() % 2 == 0 && decoded->size() == text.size() / 2, text);
        VOB_FUZZ_CHECK(encode_hex(*decoded) == lower(text), text);
    } else {
        const HexError& e = decoded.error();
        VOB_FUZZ_CHECK(!e.message().empty(), text);
        // OddLength is reported exactly when the length is odd, even if the text also holds bad
        // characters.
        VOB_FUZZ_CHECK((e.kind == HexError::Kind::OddLength) == (text.size() % 2 != 0), e.message());
        if (e.kind == HexError::Kind::InvalidCharacter) {
            VOB_FUZZ_CHECK(e.position < text.size(), e.message());
            VOB_FUZZ_CHECK(static_cast<unsigned char>(text[e.position]) == e.byte, e.message());
            VOB_FUZZ_CHECK(!is_hex_digit(text[e.position]), e.message());
            // The reported position must be the first non-digit; every character before it is a
            // valid digit.
            for (std::size_t i = 0; i < e.position; ++i) VOB_FUZZ_CHECK(is_hex_digit(text[i]), e.message());
        } else {
            VOB_FUZZ_CHECK(e.kind == HexError::Kind::OddLength, e.message());
        }
    }
    // The exact form agrees with the plain one once the length is right.
    for (const std::size_t size : {text.size() / 2, text.size() / 2 + 1}) {
        // Tries the correct byte count and one too many.
        const auto exact = vob::base::decode_hex_exact(text, size);
        if (text.size() % 2 != 0) {
            VOB_FUZZ_CHECK(!exact && exact.error().kind == HexError::Kind::OddLength, text);
        } else if (size != text.size() / 2) {
            VOB_FUZZ_CHECK(!exact && exact.error().kind == HexError::Kind::InvalidStringLength, text);
        } else {
            // For an even length with the right size, this includes returning the same error as
            // decode_hex for a bad character.
            VOB_FUZZ_CHECK(exact == decoded, text);
        }
    }
}

void check_base64(std::string_view text) {
    const auto decoded = vob::base::decode_base64(text);
    if (decoded) {
        // One spelling per byte string: the decoded bytes encode back to the text, less padding.
        std::string_view unpadded = text;
        while (!unpadded.empty() && unpadded.back() == '=') unpadded.remove_suffix(1);
        // encode_base64 leaves unused trailing bits at zero, so any text whose last character sets
        // those bits must fail to decode.
        VOB_FUZZ_CHECK(encode_base64(*decoded, false) == unpadded, text);
    } else {
        const Base64Error& e = decoded.error();
        VOB_FUZZ_CHECK(!e.message().empty(), text);
        // A length error has no single offending byte; every other kind must point at a real byte
        // of the text.
        if (e.kind != Base64Error::Kind::InvalidLength) {
            VOB_FUZZ_CHECK(e.offset < text.size(), e.message());
            VOB_FUZZ_CHECK(static_cast<unsigned char>(text[e.offset]) == e.byte, e.message());
        }
    }
}

void check_encodings_of(std::string_view bytes) {
    // Any byte string, empty included, must survive both round trips.
    const auto hex = vob::base::decode_hex(encode_hex(bytes));
    VOB_FUZZ_CHECK(hex && *hex == bytes, encode_hex(bytes));
    // The decoder must accept both the padded and the unpadded form.
    for (const bool pad : {true, false}) {
        const std::string text = encode_base64(bytes, pad);
        const auto back = vob::base::decode_base64(text);
        VOB_FUZZ_CHECK(back && *back == bytes, text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vob::fuzz::as_text(data, size);
    check_hex(input);
    check_base64(input);
    check_encodings_of(input);
    return 0;
}
