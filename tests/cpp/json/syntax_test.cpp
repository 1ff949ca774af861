// The reader's syntax messages and their places.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "records.hpp"

namespace {

namespace json = vob::json;

struct Case {
    std::string input;
    std::string display;  // message and place
};

std::string read_value_error(const std::string& text) {
    auto v = json::parse(text);
    return v ? std::string("(read)") : v.error().display();
}

TEST(JsonSyntax, EveryMessageWithItsPlace) {
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
        {R"({"a")", "EOF while parsing an object at line 1 column 4"},
        {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
        {R"("abc)", "EOF while parsing a string at line 1 column 4"},
        {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
        {R"("\)", "EOF while parsing a string at line 1 column 2"},
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
        {"nulx", "expected ident at line 1 column 4"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"falze", "expected ident at line 1 column 4"},
        {"x", "expected value at line 1 column 1"},
        {"[,1]", "expected value at line 1 column 2"},
        {"]", "expected value at line 1 column 1"},
        {R"("\x")", "invalid escape at line 1 column 3"},
        {R"("\u12g4")", "invalid escape at line 1 column 6"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.a", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {"1ea", "invalid number at line 1 column 3"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400", "number out of range at line 1 column 6"},
        {std::string(400, '9'), "number out of range at line 1 column 400"},
        // An exponent beyond 2147483647 fails at the digit that takes it there.
        {"1e99999999999", "number out of range at line 1 column 12"},
        {"0.5e+21474836480", "number out of range at line 1 column 15"},
        {"1e2147483647", "number out of range at line 1 column 12"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                      "column 3"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {R"({"a":1,2})", "key must be a string at line 1 column 8"},
        {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
        {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {R"({"a":1,})", "trailing comma at line 1 column 8"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"{} x", "trailing characters at line 1 column 4"},
        {R"("\ud800")", "unexpected end of hex escape at line 1 column 8"},
        {R"("\ud800\n")", "unexpected end of hex escape at line 1 column 9"},
        {std::string(128, '['), "recursion limit exceeded at line 1 column 128"},
        {"[\n1,\n2 3]", "expected `,` or `]` at line 3 column 3"},
        {"\r\n\n  x", "expected value at line 3 column 3"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_value_error(c.input), c.display) << c.input;
}

TEST(JsonSyntax, AcceptedDocuments) {
    const std::string ok[] = {
        "null", " \t\r\n[] \n", R"({"a":[1,-2,3.5e-3,{"b":null}],"c":"\u00e9\ud83d\ude00\/"})",
        std::string(127, '[') + std::string(127, ']'), "-0", "18446744073709551616", "1e-400",
    };
    for (const auto& text : ok) EXPECT_TRUE(json::parse(text).has_value()) << text;
    const auto v = json::parse(R"("\u00e9\ud83d\ude00\/\b\f\n\r\t")");
    EXPECT_EQ(*v->as_string(), "\xc3\xa9\xf0\x9f\x98\x80/\b\f\n\r\t");
}

// Whitespace of every kind, or none, around every token reads the same value; a byte at or below
// the space that is not whitespace stops the reader where it stands.
TEST(JsonSyntax, WhitespaceAroundEveryToken) {
    const std::string tokens[] = {"{", "\"a\"", ":", "[", "1", ",", "true", ",", "null", "]", ",", "\"b\"", ":", "\"x\"", "}"};
    const auto compact = json::parse(R"({"a":[1,true,null],"b":"x"})");
    ASSERT_TRUE(compact.has_value());
    for (const std::string space : {"", " ", "\n", "\t", "\r", " \r\n\t "}) {
        std::string text = space;
        for (const auto& token : tokens) text += token + space;
        EXPECT_EQ(json::parse(text), compact) << text;
    }
    const Case cases[] = {
        {"\x01[1]", "expected value at line 1 column 1"},
        {"[\x0b1]", "expected value at line 1 column 2"},
        {"[1\x0c]", "expected `,` or `]` at line 1 column 3"},
        {"[1,\x1f" "2]", "expected value at line 1 column 4"},
        {"{\x01\"a\":1}", "key must be a string at line 1 column 2"},
        {"{\"a\"\x01:1}", "expected `:` at line 1 column 5"},
        {"{\"a\":1\x01}", "expected `,` or `}` at line 1 column 7"},
        {"[1] \x01", "trailing characters at line 1 column 5"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_value_error(c.input), c.display) << c.input;
}

// Strings of every length up to well past a block of sixteen bytes, with a byte that needs a
// closer look (an escape, a character above 0x7F, a control character, bad UTF-8) at every
// position, and the text ending right after the string or going on.
TEST(JsonSyntax, StringsOfEveryLengthAndContent) {
    for (std::size_t length = 0; length < 40; ++length) {
        for (const std::string after : {"", "]", "                    ]"}) {
            const std::string plain(length, 'a');
            const std::string open = after.empty() ? "" : "[";
            auto read = json::parse(open + "\"" + plain + "\"" + after);
            ASSERT_TRUE(read.has_value()) << length;
            EXPECT_EQ(*(after.empty() ? read->as_string() : (*read->as_array())[0].as_string()), plain);
            for (std::size_t at = 0; at < length; ++at) {
                const std::string head = plain.substr(0, at), tail = plain.substr(at + 1);
                const struct {
                    std::string in, out, error;
                } kinds[] = {
                    {"\\n", "\n", ""},
                    {"\\\"", "\"", ""},
                    {"\xc3\xa9", "\xc3\xa9", ""},
                    {"\x01", "", "control character (\\u0000-\\u001F) found while parsing a string"},
                    {"\xc3(", "", "invalid unicode code point"},
                };
                for (const auto& k : kinds) {
                    const std::string text = open + "\"" + head + k.in + tail + "\"" + after;
                    const auto v = json::parse(text);
                    if (k.error.empty()) {
                        ASSERT_TRUE(v.has_value()) << text;
                        EXPECT_EQ(*(after.empty() ? v->as_string() : (*v->as_array())[0].as_string()),
                                  head + k.out + tail)
                            << text;
                    } else {
                        ASSERT_FALSE(v.has_value()) << text;
                        EXPECT_EQ(v.error().message, k.error) << text;
                    }
                }
            }
        }
    }
}

// Numbers are converted while they are scanned when their digits and exponent allow an exact
// result, and read again from their start otherwise: on both sides of every such limit a number
// reads as the correctly rounded strtod reads it (or as the integer it is), and a number that
// turns out malformed after a good start fails as any other does.
TEST(JsonSyntax, NumbersOnBothSidesOfEveryLimit) {
    const char* floats[] = {
        "0.0", "-0.0", "1.25", "0.1", "-2.5e-3", "1e22", "1e23", "1e-22", "1e-23", "1E+2", "1e+022", "1e0022",
        "1e-022", "9007199254740992.0", "9007199254740993.0", "-9007199254740993e-5", "0.9007199254740993",
        "123456789012345678.9", "1234567890123456789.5", "0.0000000000000000000001", "0.00000000000000000000012",
        "4.9e-324", "2e-324", "1.7976931348623157e308", "3.141592653589793238462643383279", "18446744073709551616",
        "-9223372036854775809", "1e-400", "12345678901234567890123", "1e-99999999999", "0e99999999999",
        "-0.000e+99999999999",
    };
    for (const char* text : floats) {
        const auto read = json::from_text<double>(text);
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(std::strtod(text, nullptr)))
            << text;
    }
    const struct {
        const char* text;
        json::Value value;
    } integers[] = {
        {"0", json::Value(std::uint64_t{0})},
        {"-0", json::Value(-0.0)},
        {"7", json::Value(std::uint64_t{7})},
        {"-7", json::Value(std::int64_t{-7})},
        {"1234567890123456789", json::Value(std::uint64_t{1234567890123456789ULL})},
        {"9999999999999999999", json::Value(std::uint64_t{9999999999999999999ULL})},
        {"10000000000000000000", json::Value(std::uint64_t{10000000000000000000ULL})},
        {"18446744073709551615", json::Value(std::uint64_t{18446744073709551615ULL})},
        {"18446744073709551616", json::Value(18446744073709551616.0)},
        {"-9223372036854775808", json::Value(std::numeric_limits<std::int64_t>::min())},
        {"-9223372036854775809", json::Value(-9223372036854775809.0)},
    };
    for (const auto& c : integers) EXPECT_EQ(json::parse(c.text), c.value) << c.text;
    const Case cases[] = {
        {"1.5e", "EOF while parsing a value at line 1 column 4"},
        {"1.5e+", "EOF while parsing a value at line 1 column 5"},
        {"[1.5e]", "invalid number at line 1 column 6"},
        {"[1.5e+x]", "invalid number at line 1 column 7"},
        {"[1.]", "invalid number at line 1 column 4"},
        {"[1.5.5]", "expected `,` or `]` at line 1 column 5"},
        {"[-01]", "invalid number at line 1 column 4"},
        {"[00.5]", "invalid number at line 1 column 3"},
        {"[1e400]", "number out of range at line 1 column 6"},
        {"[12345678901234567890e400]", "number out of range at line 1 column 25"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_value_error(c.input), c.display) << c.input;
}

// Numbers of many digits, or with exponents far from zero, read as strtod reads them: the value
// of the digits and the exponent together decides, however many digits there are and however
// far the exponent goes. The digits beyond the 800th still decide which way a value rounds that
// lies close to halfway between two doubles.
TEST(JsonSyntax, NumbersOfManyDigitsOrFarExponents) {
    const std::string zeros(900, '0');
    const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";  // 1 + 2^-53
    const std::string floats[] = {
        "1" + zeros + "e-900",
        "0." + zeros + "1e901",
        "-0." + zeros + "25e-99999999999",
        "1" + zeros + "e-1300",
        "0." + zeros + "17976931348623157e1209",
        "0." + zeros + "5e577",
        halfway,
        halfway + zeros + "1",
        "9007199254740993." + zeros + "1",
        "9007199254740993" + zeros + "e-900",
        "9007199254740993" + zeros + "1e-901",
    };
    for (const std::string& text : floats) {
        const auto read = json::from_text<double>(text);
        ASSERT_TRUE(read.has_value()) << text << ": " << read.error().display();
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)))
            << text;
    }
    for (const std::string& text : {"0." + zeros + "18e1209", "0." + zeros + "1e1300", "-1" + zeros + ".5e-591"}) {
        EXPECT_EQ(read_value_error(text), "number out of range at line 1 column " + std::to_string(text.size()))
            << text;
    }
}

// The zeros between the point and the first other digit lower the power of ten a number of few
// digits is scaled by: the exact conversion takes it down to 10^-22 and leaves the number to the
// correctly rounded one from the zero that takes it lower, whatever the exponent it starts from
// and however many zeros follow (past 2^32 zeros, a count that wrapped would bring it back).
TEST(JsonSyntax, ZerosAfterThePointOnBothSidesOfTheExactScale) {
    const struct {
        std::size_t zeros;
        const char* digits;
        const char* exponent;
    } cases[] = {
        // From no exponent: 10^-22 after 21 zeros and one digit, or 20 zeros and two.
        {20, "5", ""}, {21, "5", ""}, {22, "5", ""}, {23, "5", ""}, {20, "25", ""}, {21, "25", ""},
        {7, "123456789012345", ""}, {8, "123456789012345", ""}, {4, "5", "e-17"}, {5, "5", "e-17"},
        // From the exponents furthest from zero that the exact conversion starts from.
        {375, "5", "e399"}, {376, "5", "e399"}, {377, "5", "e399"}, {419, "5", "e398"}, {420, "5", "e398"},
        {421, "5", "e398"}, {0, "5", "e-22"}, {0, "5", "e-23"}, {0, "5", "e-399"},
        // Far more zeros than the exact range holds.
        {100000, "5", "e399"}, {100000, "9007199254740993", "e-300"}, {100000, "5", ""},
    };
    for (const auto& c : cases) {
        for (const char* sign : {"", "-"}) {
            const std::string text = sign + ("0." + std::string(c.zeros, '0')) + c.digits + c.exponent;
            const auto read = json::from_text<double>(text);
            ASSERT_TRUE(read.has_value()) << text << ": " << read.error().display();
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)))
                << sign << "0." << c.zeros << " zeros " << c.digits << c.exponent;
        }
    }
}

// An exponent below -2147483647 is read whole: with 214,748,365 digits before the point, the
// value is still 10^-1932735283, zero.
TEST(JsonSyntax, ExponentBeyond32BitsAgainstAsManyDigits) {
    std::string text = "-1";
    text.append(214748364, '0');
    text += "e-2147483648";
    const auto read = json::from_text<double>(text);
    ASSERT_TRUE(read.has_value()) << read.error().display();
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(-0.0));
}

// Values skipped as unknown keys are checked for syntax but not for depth, and without
// recursion.
TEST(JsonSyntax, SkippedValuesHaveNoDepthLimit) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const auto r = json::from_text<jt::One>(R"({"skip":)" + deep + R"(,"only":"x"})");
    ASSERT_TRUE(r.has_value()) << r.error().display();
    EXPECT_EQ(r->only, "x");

    const Case cases[] = {
        {R"({"skip":[1,],"only":"x"})", "expected value at line 1 column 12"},
        {R"({"skip":{"a":1,},"only":"x"})", "key must be a string at line 1 column 16"},
        {R"({"skip":[1 2]})", "expected `,` or `]` at line 1 column 12"},
        {R"({"skip":{"a" 1}})", "expected `:` at line 1 column 14"},
        {R"({"skip":{"a":1 "b"}})", "expected `,` or `}` at line 1 column 16"},
        {R"({"skip":-})", "invalid number at line 1 column 10"},
        {R"({"skip":1.})", "invalid number at line 1 column 11"},
        {R"({"skip":"a)", "EOF while parsing a string at line 1 column 10"},
        {R"({"skip":[)", "EOF while parsing a list at line 1 column 9"},
        {R"({"skip":[1)", "EOF while parsing a list at line 1 column 10"},
        {"{\"skip\":\"a\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string "
                                 "at line 1 column 10"},
        {R"({"skip":1e999,"only":"x"})", "(read)"},
    };
    for (const auto& c : cases) {
        const auto e = json::from_text<jt::One>(c.input);
        EXPECT_EQ(e ? std::string("(read)") : e.error().display(), c.display) << c.input;
    }
}

TEST(JsonSyntax, NestingCountsArraysAndObjectsOfReadValues) {
    // 127 levels read, the 128th fails, whether the levels are lists, objects or records.
    std::string objects;
    for (int i = 0; i < 127; ++i) objects += R"({"a":)";
    objects += "1" + std::string(127, '}');
    EXPECT_TRUE(json::parse(objects).has_value());
    std::string deeper;
    for (int i = 0; i < 128; ++i) deeper += R"({"a":)";
    EXPECT_EQ(json::parse(deeper).error().display(), "recursion limit exceeded at line 1 column 636");

    using Nested = std::vector<std::vector<std::vector<int>>>;
    EXPECT_TRUE(json::from_text<Nested>("[[[1]]]").has_value());
}

}  // namespace
