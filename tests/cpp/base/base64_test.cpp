/*
 * Runs decode_base64 over table-driven cases: inputs that must decode to given bytes, with full,
 * partial or no padding, and inputs that must be refused with an exact message. Each refusal is
 * also passed through CompileError::from to check the message survives that conversion unchanged.
 * The refusal cases fix the order of checks: length remainder, then invalid or misplaced symbols,
 * then a last symbol whose spare bits are not zero.
 */
#include "vob/base/base64.hpp"

#include <gtest/gtest.h>

#include <string>

#include "vob/base/error.hpp"

namespace {

using vob::base::decode_base64;

struct DecodeCase {
    std::string text;
    std::string bytes;
};

// gtest prints a parameter through this overload, so failure output shows only the input text.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class Base64Decodes : public testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decodes, ToTheBytes) {
    const auto result = decode_base64(GetParam().text);
    // ASSERT, so a failed result is never dereferenced on the next line.
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(*result, GetParam().bytes);
}

// Padding is optional: "Zg==", "Zg=" and "Zg" each decode to "f".
INSTANTIATE_TEST_SUITE_P(Cases, Base64Decodes,
                         testing::Values(DecodeCase{"", ""},
                                         DecodeCase{"Zg==", "f"},
                                         DecodeCase{"Zg=", "f"},
                                         DecodeCase{"Zg", "f"},
                                         DecodeCase{"Zm8=", "fo"},
                                         DecodeCase{"Zm8", "fo"},
                                         DecodeCase{"Zm9v", "foo"},
                                         DecodeCase{"Zm9vYg==", "foob"},
                                         DecodeCase{"Zm9vYg", "foob"},
                                         DecodeCase{"Zm9vYmE=", "fooba"},
                                         DecodeCase{"Zm9vYmFy", "foobar"},
                                         DecodeCase{"Zm9vYmFyZm9vYmFy", "foobarfoobar"},
                                         DecodeCase{"Zm9vYmFyZm9vYg==", "foobarfoob"},
                                         DecodeCase{"+/+/", "\xfb\xff\xbf"},
                                         DecodeCase{"AAAA", std::string(3, '\0')}));

struct ErrorCase {
    std::string text;
    std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class Base64Refuses : public testing::TestWithParam<ErrorCase> {};

TEST_P(Base64Refuses, WithTheMessage) {
    const auto result = decode_base64(GetParam().text);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), GetParam().message);
    EXPECT_EQ(vob::error::CompileError::from(result.error()).message, GetParam().message);
}

// Messages give the byte in decimal and its zero-based offset; in last-symbol cases the offset is
// that symbol's, e.g. "Zm9vYm==" fails on 'm' (109) at offset 5 because its low bits would reach
// past the decoded bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Refuses,
    testing::Values(
        // One or five symbols left over: the length is refused before the symbols are read,
        // unless the last symbol itself is invalid.
        ErrorCase{"Z", "Encoded text cannot have a 6-bit remainder."},
        ErrorCase{"=", "Encoded text cannot have a 6-bit remainder."},
        ErrorCase{"Zm9vY", "Encoded text cannot have a 6-bit remainder."},
        ErrorCase{"Z!9vY", "Encoded text cannot have a 6-bit remainder."},
        ErrorCase{"Zm9vYmFyZ", "Encoded text cannot have a 6-bit remainder."},
        ErrorCase{"!", "Invalid byte 33, offset 0."},
        ErrorCase{"Zm9v ", "Invalid byte 32, offset 4."},
        ErrorCase{"Zm9v\n", "Invalid byte 10, offset 4."},
        // Symbols outside the alphabet, in the last block and before it.
        ErrorCase{"Zm!v", "Invalid byte 33, offset 2."},
        ErrorCase{"Zm9!YmFyZm9v", "Invalid byte 33, offset 3."},
        ErrorCase{"Zm9vYmFy!m9v", "Invalid byte 33, offset 8."},
        ErrorCase{"Zm9vYmFy\xc3\xa9m9", "Invalid byte 195, offset 8."},
        ErrorCase{"Zm-_", "Invalid byte 45, offset 2."},
        // Padding in the wrong place.
        ErrorCase{"====", "Invalid byte 61, offset 0."},
        ErrorCase{"Z===", "Invalid byte 61, offset 1."},
        ErrorCase{"Zm9vY===", "Invalid byte 61, offset 5."},
        ErrorCase{"Zg=g", "Invalid byte 61, offset 2."},
        ErrorCase{"Zg==Zg==", "Invalid byte 61, offset 2."},
        ErrorCase{"Zm====", "Invalid byte 61, offset 2."},
        ErrorCase{"Zm9vYg==Zm9v", "Invalid byte 61, offset 6."},
        // A last symbol carrying bits beyond the decoded bytes.
        ErrorCase{"Zh==", "Invalid last symbol 104, offset 1."},
        ErrorCase{"Zh", "Invalid last symbol 104, offset 1."},
        ErrorCase{"Zm9=", "Invalid last symbol 57, offset 2."},
        ErrorCase{"Zm9vYm==", "Invalid last symbol 109, offset 5."},
        ErrorCase{"Zm9vYmFyZh==", "Invalid last symbol 104, offset 9."}));

}  // namespace
