// Reading from an already-read json::Value: the same rules, that path's own texts, no places.
#include <gtest/gtest.h>

#include <string>

#include "records.hpp"

namespace {

namespace json = vob::json;

// Parses the text into a json::Value, then reads T from that value rather than from the text. It
// returns "(read)" when reading succeeds, otherwise the error's display text, so each case
// compares one string. Callers pass only well-formed JSON, because the parsed value is
// dereferenced right after the check.
template <class T>
std::string value_error(const std::string& text) {
    const auto v = json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    const auto r = json::from_value<T>(*v);
    if (r) return "(read)";
    // An error raised while reading from a Value has no source text behind it, so every error here
    // must come without a position; only display() is compared.
    EXPECT_FALSE(r.error().has_position());
    return r.error().display();
}

// One table row: the JSON input and the display text expected from value_error, where "(read)"
// means the read must succeed.
struct Case {
    std::string input;
    std::string display;
};

TEST(JsonFromValue, RecordsAndScalars) {
    // Pair reads from an object or from a two-element array. A short array is reported against the
    // struct ("struct Pair with 2 elements"), a long one against the sequence ("2 elements in
    // sequence"). A repeated key is refused even when both values are valid, and an unknown key
    // such as "other" is skipped.
    const Case cases[] = {
        {R"({"a":"x"})", "missing field `n`"},
        {R"({"a":"x","n":1,"a":"y"})", "duplicate field `a`"},
        {R"(["x"])", "invalid length 1, expected struct Pair with 2 elements"},
        {R"(["x",1,2])", "invalid length 3, expected 2 elements in sequence"},
        {R"("x")", "invalid type: string \"x\", expected struct Pair"},
        {R"({"a":1,"n":1})", "invalid type: integer `1`, expected a string"},
        {R"({"a":"x","n":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"a":"x","n":1.5})", "invalid type: floating point `1.5`, expected u32"},
        {R"({"a":"x","n":null})", "invalid type: null, expected u32"},
        {R"({"n":1,"a":"x","other":[1]})", "(read)"},
        {R"(["x",1])", "(read)"},
    };
    // The input is streamed into the failure message, so a mismatch names its case.
    for (const auto& c : cases) EXPECT_EQ(value_error<jt::Pair>(c.input), c.display) << c.input;
    // One reads from a one-element sequence, and the message uses the singular "element".
    EXPECT_EQ(value_error<jt::One>(R"(["x","y"])"), "invalid length 2, expected 1 element in sequence");
    // In object form, a null under "def" is refused as not a sequence, while the array form with
    // nulls in both later places reads.
    EXPECT_EQ(value_error<jt::Rules>(R"({"req":"r","def":null})"), "invalid type: null, expected a sequence");
    EXPECT_EQ(value_error<jt::Rules>(R"(["r",null,null])"), "(read)");
}

TEST(JsonFromValue, Unions) {
    // Color is read from a bare variant name or from a map with exactly one key whose value is
    // null. A map with zero or two keys, a number, or a non-null payload is refused, and an
    // unknown name lists every variant in order.
    const Case colors[] = {
        {R"("Blue")", "(read)"},
        {R"({"Blue":null})", "(read)"},
        {R"({"Red":null,"Blue":null})", "invalid value: map, expected map with a single key"},
        {"{}", "invalid value: map, expected map with a single key"},
        {"3", "invalid type: integer `3`, expected string or map"},
        {R"({"Red":{}})", "invalid type: map, expected unit"},
        {R"("x")", "unknown variant `x`, expected one of `Red`, `Green`, `Blue`"},
    };
    for (const auto& c : colors) EXPECT_EQ(value_error<jt::Color>(c.input), c.display) << c.input;

    // For Kind, "pair" needs a payload (newtype), "raw" takes an empty array (a tuple variant of
    // zero elements), and "list" carries an array. A bare name is refused for any variant that
    // carries data.
    const Case kinds[] = {
        {R"("pair")", "invalid type: unit variant, expected newtype variant"},
        {R"("raw")", "invalid type: unit variant, expected tuple variant"},
        {R"({"raw":[1]})", "invalid length 1, expected 0 elements in sequence"},
        {R"({"raw":1})", "invalid type: integer `1`, expected tuple variant"},
        {R"({"raw":[]})", "(read)"},
        {R"({"list":["a"]})", "(read)"},
    };
    for (const auto& c : kinds) EXPECT_EQ(value_error<jt::Kind>(c.input), c.display) << c.input;

    // Node is tagged inside the object by "kind". A repeated tag key is reported as a duplicate
    // field like any other key, and the array form with the tag first also reads.
    EXPECT_EQ(value_error<jt::Node>(R"({"kind":"leaf","isRequired":true,"kind":"leaf"})"),
              "duplicate field `kind`");
    EXPECT_EQ(value_error<jt::Node>(R"(["pair","x",1])"), "(read)");
    EXPECT_EQ(value_error<jt::Node>("1"), "invalid type: integer `1`, expected internally tagged enum Node");
    // For Detail, a repeated "value" key is refused. The array form with an integer first reads,
    // but an integer under "type" in the map form is refused as not a string or map.
    EXPECT_EQ(value_error<jt::Detail>(R"({"type":"TEXT","value":"x","value":"y"})"), "duplicate field `value`");
    EXPECT_EQ(value_error<jt::Detail>(R"([1,"x"])"), "(read)");
    EXPECT_EQ(value_error<jt::Detail>(R"({"type":1,"value":"x"})"),
              "invalid type: integer `1`, expected string or map");
    // Loose tries its variants without a tag; an empty array fits none of them, and the message
    // names the enum rather than any single variant's error.
    EXPECT_EQ(value_error<jt::Loose>("[]"), "data did not match any variant of untagged enum Loose");
}

TEST(JsonFromValue, ValuesKeepOrderAndRepeatedKeys) {
    // The text has "b" twice and "a" between the two, so both order and repetition are visible in
    // the output.
    const std::string text = R"({"b":[1,-1,1.5,"s",true,null],"a":{},"b":2})";
    const auto v = json::parse(text);
    ASSERT_TRUE(v.has_value());
    // Writing the parsed value back gives the input unchanged, so no key is merged, dropped or
    // sorted.
    EXPECT_EQ(json::to_text(*v), text);
    // find returns the first "b", the array, not the later 2. Each element compares equal to a
    // Value built from the matching C++ literal.
    EXPECT_EQ(*v->find("b")->as_array(), (json::Value::Array{1, -1, 1.5, "s", true, nullptr}));
    // A missing key gives a null pointer rather than a null value.
    EXPECT_EQ(v->find("c"), nullptr);
    // Reading a Value as json::Value gives back an equal value.
    EXPECT_EQ(json::from_value<json::Value>(*v), *v);
    // Numbers keep the reader's kinds: non-negative integers unsigned, negative signed, the rest
    // double.
    const auto n = json::parse(R"([0,-0,-1,1.0,18446744073709551615,18446744073709551616])");
    // The numbers in this array are used as follows: 0 stays unsigned, while -0 is floating
    // because it is not a non-negative integer. The largest 64-bit unsigned integer stays
    // unsigned, and one more than that no longer fits, so it becomes floating.
    const auto& a = *n->as_array();
    EXPECT_EQ(a[0].kind(), json::Value::Kind::unsigned_integer);
    EXPECT_EQ(a[1].kind(), json::Value::Kind::floating);
    EXPECT_EQ(a[2].kind(), json::Value::Kind::signed_integer);
    EXPECT_EQ(a[3].kind(), json::Value::Kind::floating);
    EXPECT_EQ(a[4].kind(), json::Value::Kind::unsigned_integer);
    EXPECT_EQ(a[5].kind(), json::Value::Kind::floating);
}

}  // namespace
