/*
 * Runs decode_hex over table-driven cases: digits of either case must decode, and bad input must
 * be refused with an exact message, also checked after conversion through CompileError::from. Odd
 * length is refused before any character is read, and only the first invalid character is
 * reported, rendered with escapes. decode_hex_exact adds a check of the decoded size between the
 * length and character checks.
 */
#include "vob/base/hex.hpp"

#include <gtest/gtest.h>

#include <string>

#include "vob/base/error.hpp"

namespace {

using vob::base::decode_hex;
using vob::base::decode_hex_exact;

struct DecodeCase {
    std::string text;
    std::string bytes;
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class HexDecodes : public testing::TestWithParam<DecodeCase> {};

TEST_P(HexDecodes, ToTheBytes) {
    const auto result = decode_hex(GetParam().text);
    // ASSERT, so a failed result is never dereferenced.
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(*result, GetParam().bytes);
}

// Upper and lower case digits are both accepted, even mixed within one string.
INSTANTIATE_TEST_SUITE_P(Cases, HexDecodes,
                         testing::Values(DecodeCase{"", ""},
                                         DecodeCase{"00ff", std::string("\x00\xff", 2)},
                                         DecodeCase{"DEADbeef", "\xde\xad\xbe\xef"},
                                         DecodeCase{"0123456789abcdefABCDEF",
                                                    "\x01\x23\x45\x67\x89\xab\xcd\xef\xab\xcd\xef"}));

struct ErrorCase {
    std::string text;
    std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class HexRefuses : public testing::TestWithParam<ErrorCase> {};

TEST_P(HexRefuses, WithTheMessage) {
    const auto result = decode_hex(GetParam().text);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), GetParam().message);
    EXPECT_EQ(vob::error::CompileError::from(result.error()).message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexRefuses,
    testing::Values(
        ErrorCase{"abc", "Odd number of digits"},
        // The length is checked before any character.
        ErrorCase{"0g1", "Odd number of digits"},
        ErrorCase{"0g", "Invalid character 'g' at position 1"},
        ErrorCase{"g0", "Invalid character 'g' at position 0"},
        ErrorCase{"00zy", "Invalid character 'z' at position 2"},
        ErrorCase{"0 ", "Invalid character ' ' at position 1"},
        ErrorCase{"0\"", "Invalid character '\"' at position 1"},
        ErrorCase{"0'", "Invalid character '\\'' at position 1"},
        ErrorCase{"0\\", "Invalid character '\\\\' at position 1"},
        ErrorCase{"0\n", "Invalid character '\\n' at position 1"},
        ErrorCase{"0\t", "Invalid character '\\t' at position 1"},
        ErrorCase{"0\r", "Invalid character '\\r' at position 1"},
        ErrorCase{std::string("0\0", 2), "Invalid character '\\0' at position 1"},
        ErrorCase{"0\x01", "Invalid character '\\u{1}' at position 1"},
        ErrorCase{"0\x1f", "Invalid character '\\u{1f}' at position 1"},
        ErrorCase{"0\x7f", "Invalid character '\\u{7f}' at position 1"},
        ErrorCase{"0\x85", "Invalid character '\\u{85}' at position 1"},
        ErrorCase{"0\xa0", "Invalid character '\\u{a0}' at position 1"},
        ErrorCase{"0\xad", "Invalid character '\\u{ad}' at position 1"},
        // A byte of a multi-byte character is shown as the character of that code point.
        ErrorCase{"\xc3\xa9", "Invalid character '\xc3\x83' at position 0"},
        ErrorCase{"0\xff", "Invalid character '\xc3\xbf' at position 1"}));

TEST(HexDecodeExact, ChecksOddLengthThenSizeThenCharacters) {
    EXPECT_EQ(decode_hex_exact("00ff", 2).value(), std::string("\x00\xff", 2));
    EXPECT_EQ(decode_hex_exact("", 0).value(), "");
    EXPECT_EQ(decode_hex_exact("abc", 2).error().message(), "Odd number of digits");
    // Four digits decode to two bytes, not the one asked for.
    EXPECT_EQ(decode_hex_exact("abcd", 1).error().message(), "Invalid string length");
    // The size is refused before the invalid 'g' is reached; with the right size, the next line
    // reports it.
    EXPECT_EQ(decode_hex_exact("0g0g", 1).error().message(), "Invalid string length");
    EXPECT_EQ(decode_hex_exact("0g0g", 2).error().message(), "Invalid character 'g' at position 1");
}

}  // namespace
