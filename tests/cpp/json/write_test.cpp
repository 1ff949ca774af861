// The writer's layouts: floating-point numbers, integers, texts, and round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "records.hpp"

namespace {

namespace json = vob::json;

// Keys and variant names that need escapes: the writer lays them out once, escaped as any text.
struct OddKeys {
    int plain = 0;
    std::string quoted;
    bool control = false;
    friend bool operator==(const OddKeys&, const OddKeys&) = default;
};
// The array holds an embedded NUL and bytes after it. Taking sizeof minus one drops only the
// terminator, so the view keeps the inner '\0' and the two bytes that follow it; building the view
// from the pointer alone would stop at the NUL.
constexpr char control_key_bytes[] = "c\b\f\n\r\t\x01\x1f\0\xc3\xa9";
constexpr std::string_view control_key(control_key_bytes, sizeof control_key_bytes - 1);
// Maps each field to a key that needs escaping: a quote, a backslash and a slash, then the
// control-byte key.
constexpr auto describe(json::For<OddKeys>) {
    return json::record<OddKeys>("OddKeys", json::required("plain", &OddKeys::plain),
                                 json::required("q\"u\\o/te", &OddKeys::quoted),
                                 json::required(control_key, &OddKeys::control));
}
// Derives from std::variant and inherits its constructors, so the test can build either
// alternative directly and describe can treat the type as a tagged union.
struct OddNames : std::variant<OddKeys, std::string> {
    using variant::variant;
};
constexpr auto describe(json::For<OddNames>) {
    // Both variant names also need escapes: one holds a quote, the other starts with a tab.
    return json::tagged<OddNames>("OddNames", json::newtype<OddKeys>("k\"eys"), json::newtype<std::string>("\ttext"));
}

TEST(JsonWrite, DoubleLayout) {
    // Doubles are written with the fewest digits that read back. Whole numbers get ".0", and there
    // is no "+" or leading zeros in exponents. The cases show plain decimals from 0.0001 and
    // 0.00001234 up to 9007199254740992.0, but exponent form for 1e16 and 1.2345678901234568e17
    // and below that for 0.000001. NaN and both infinities become null.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {-1.5, "-1.5"},
        {100.0, "100.0"},
        {18.0, "18.0"},
        {0.5, "0.5"},
        {0.1, "0.1"},
        {12.34, "12.34"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {9007199254740992.0, "9007199254740992.0"},
        {1234567890123456.8, "1234567890123456.8"},
        {1.2345678901234568e17, "1.2345678901234568e17"},
        {0.0001, "0.0001"},
        {0.00001234, "0.00001234"},
        {0.000001, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {-1e-7, "-1e-7"},
        {1.23e-18, "1.23e-18"},
        {1e300, "1e300"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    // Each case's expected text is streamed, so a failure names its row.
    for (const auto& [value, text] : cases) EXPECT_EQ(json::to_text(value), text) << text;
}

TEST(JsonWrite, FloatLayout) {
    // Floats take the shortest digits of the 32-bit value, not of its double widening, so 0.1f
    // gives "0.1". The plain range differs from double's: 1e12 is plain but 1e13 uses an exponent,
    // and 0.000001 is plain where the double form uses one.
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0.0"},
        {2.0f, "2.0"},
        {0.1f, "0.1"},
        {16777216.0f, "16777216.0"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e13"},
        {0.000001f, "0.000001"},
        {0.0000012f, "0.0000012"},
        {1e-7f, "1e-7"},
        {3.4028235e38f, "3.4028235e38"},
        {-0.75f, "-0.75"},
        {std::numeric_limits<float>::infinity(), "null"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(json::to_text(value), text) << text;
}

TEST(JsonWrite, FloatsReadBackToTheSameValue) {
    // These include subnormal doubles and floats, the float maximum and negative zero's
    // neighbours. Each must come back equal after writing then reading.
    for (const double d : {0.1, 1.0 / 3, 2.5e-310, 123456.789e100, -4.9406564584124654e-324}) {
        EXPECT_EQ(json::from_text<double>(json::to_text(d)), d);
    }
    for (const float f : {0.1f, 1.0f / 3, 1e-40f, 3.4028235e38f, 7.006492e-45f}) {
        EXPECT_EQ(json::from_text<float>(json::to_text(f)), f);
    }
    // A 32-bit field takes the nearest 32-bit value.
    EXPECT_EQ(json::from_text<float>("0.1"), 0.1f);
    // A value below the smallest float reads as zero rather than failing.
    EXPECT_EQ(json::from_text<float>("1e-50"), 0.0f);
}

TEST(JsonWrite, Integers) {
    // The 64-bit extremes are written in full. The minimum is built as -9223372036854775807 - 1
    // because the positive literal 9223372036854775808 does not fit in int64_t.
    EXPECT_EQ(json::to_text(std::uint64_t{18446744073709551615u}), "18446744073709551615");
    EXPECT_EQ(json::to_text(std::int64_t{-9223372036854775807 - 1}), "-9223372036854775808");
    // An 8-bit integer is written as a number, not as a character.
    EXPECT_EQ(json::to_text(std::uint8_t{200}), "200");
    EXPECT_EQ(json::to_text(std::int32_t{-7}), "-7");
}

TEST(JsonWrite, TextEscapes) {
    const std::string text = std::string("q\"b\\s/\b\f\n\r\t") + '\0' + "\x01\x1f\x7f \xc3\xa9\xe2\x80\xa8";
    EXPECT_EQ(json::to_text(text),
              "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0000\\u0001\\u001f\x7f \xc3\xa9\xe2\x80\xa8\"");
    // Reading the written text gives back the exact bytes, the NUL included.
    EXPECT_EQ(json::from_text<std::string>(json::to_text(text)), text);
    // Long runs go through the word-at-a-time path; escapes at every offset.
    for (std::size_t at = 0; at < 20; ++at) {
        // A 20-byte run of 'a' with one quote moved through every position checks the escape at
        // each offset of the wider path.
        std::string s(20, 'a');
        s[at] = '"';
        std::string expected = "\"" + s.substr(0, at) + "\\\"" + s.substr(at + 1) + "\"";
        EXPECT_EQ(json::to_text(s), expected);
        EXPECT_EQ(json::from_text<std::string>(expected), s);
    }
    // Runs longer than a block, with bytes above 0x7F (written as they are) around one byte that
    // needs an escape, at every offset.
    const std::pair<char, std::string> escapes[] = {{'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"},
                                                    {'\x1f', "\\u001f"}, {'\0', "\\u0000"}};
    // Each 48-byte text starts from a pattern: bytes where i % 5 == 0 are 0xE9, otherwise bytes
    // where i % 7 == 0 are 0x7F, and the rest are spaces. For example i = 0 and i = 35 give 0xE9
    // and i = 7 gives 0x7F. One byte at position at is then replaced by the byte under test.
    for (const auto& [byte, escaped] : escapes) {
        for (std::size_t at = 0; at < 48; ++at) {
            std::string s;
            for (std::size_t i = 0; i < 48; ++i) s += i % 5 == 0 ? '\xe9' : i % 7 == 0 ? '\x7f' : ' ';
            s[at] = byte;
            const std::string expected = "\"" + s.substr(0, at) + escaped + s.substr(at + 1) + "\"";
            EXPECT_EQ(json::to_text(s), expected) << at;
        }
    }
}

// Texts of every length up to a few words, with one or two bytes that need an escape at every
// pair of offsets among bytes that need none (letters, bytes above 0x7F and just above the
// controls), written as a byte-at-a-time escaping writes them.
TEST(JsonWrite, EscapesAtEveryOffsetOfShortTexts) {
    // The reference escaper knows only the four bytes in needing and copies every other byte. The
    // texts built below therefore hold only those four and bytes from plain, none of which need an
    // escape.
    const auto escaped = [](const std::string& text) {
        std::string out = "\"";
        for (const char c : text) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\x01': out += "\\u0001"; break;
                default: out += c;
            }
        }
        return out + "\"";
    };
    const std::string plain = "a\xe9 b\x7f!~#\xff";
    const char needing[] = {'"', '\\', '\n', '\x01'};
    // Sizes 0 to 40 cover the empty text and every length around the block boundaries.
    for (std::size_t size = 0; size <= 40; ++size) {
        std::string base;
        // base cycles through plain; for size 3 it is 'a', 0xE9, ' '.
        for (std::size_t i = 0; i < size; ++i) base += plain[i % plain.size()];
        EXPECT_EQ(json::to_text(base), escaped(base)) << size;
        for (std::size_t first = 0; first < size; ++first) {
            // second runs to size inclusive: second == size replaces only one byte, and second ==
            // first writes the same byte twice, so the second choice is the one that stays.
            for (std::size_t second = first; second <= size; ++second) {
                std::string text = base;
                // The choice of byte depends on both offset and size. For example, size 5 and
                // first 2 give needing[7 % 4], which is '\x01'.
                text[first] = needing[(first + size) % 4];
                if (second < size) text[second] = needing[(second + 1) % 4];
                // ASSERT stops the test at the first mismatch; the three numbers name the failing
                // case.
                ASSERT_EQ(json::to_text(text), escaped(text)) << size << " " << first << " " << second;
            }
        }
    }
}

TEST(JsonWrite, KeysAndVariantNamesThatNeedEscapes) {
    const std::string members = "\"plain\":7,\"q\\\"u\\\\o/te\":\"v\","
                                "\"c\\b\\f\\n\\r\\t\\u0001\\u001f\\u0000\xc3\xa9\":true";
    const std::pair<OddNames, std::string> cases[] = {
        {OddNames(OddKeys{7, "v", true}), "{\"k\\\"eys\":{" + members + "}}"},
        {OddNames(std::string("x")), "{\"\\ttext\":\"x\"}"},
    };
    // Each value must be written as shown and read back equal, so escaped keys and variant names
    // are matched on reading too.
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(json::to_text(value), text);
        EXPECT_EQ(json::from_text<OddNames>(text), value) << text;
    }
}

TEST(JsonWrite, RoundTripsOfEveryShape) {
    // Builds a Holder whose Kind list holds one alternative of each shape: a unit (index 0),
    // in_place_index 3 with no arguments, in_place_index 2 with a string list, and a Color. The
    // expected text shows index 3 as "raw" with an empty array and index 2 as "list".
    jt::Holder h{jt::Kind(jt::Pair{"p", 3}),
                 {jt::Kind(jt::Unit{}), jt::Kind(std::in_place_index<3>),
                  jt::Kind(std::in_place_index<2>, std::vector<std::string>{"x", "y"}),
                  jt::Kind(jt::Color::Blue)}};
    const std::string text = json::to_text(h);
    // A unit variant is written as a bare name and every other variant as a single-key map. Field
    // order follows the description, not alphabetical order.
    EXPECT_EQ(text,
              R"({"kind":{"pair":{"a":"p","n":3}},"kinds":["unit",{"raw":[]},{"list":["x","y"]},{"color":"Blue"}]})");
    EXPECT_EQ(json::from_text<jt::Holder>(text), h);
    // Reading through a parsed Value gives the same Holder as reading the text directly.
    EXPECT_EQ(json::from_value<jt::Holder>(*json::parse(text)), h);

    for (const jt::Node& n : {jt::Node(jt::Leaf{false}), jt::Node(jt::Pair{"a", 1}), jt::Node(jt::Unit{})}) {
        EXPECT_EQ(json::from_text<jt::Node>(json::to_text(n)), n);
    }
    // Each alternative of the untagged Loose must come back as the same alternative, so writing
    // leaves no text that an earlier variant could take.
    for (const jt::Loose& l : {jt::Loose(jt::Pair{"a", 1}), jt::Loose(std::string("s")),
                               jt::Loose(std::uint64_t{9}), jt::Loose(jt::Unit{})}) {
        EXPECT_EQ(json::from_text<jt::Loose>(json::to_text(l)), l);
    }
    jt::Mixed m;
    m.f32 = 0.3f;
    m.f64 = -2.5e-8;
    // The flags are given in "z", "a" order, and the round trip must keep them equal.
    m.flags = {{"z", true}, {"a", false}};
    // raw holds an arbitrary Value: an object with an array of mixed kinds.
    m.raw = json::Value(json::Value::Object{{"k", json::Value(json::Value::Array{1, "two"})}});
    EXPECT_EQ(json::from_text<jt::Mixed>(json::to_text(m)), m);
}

}  // namespace
