// Typed reading from text: the errors of records, enumerations, unions and scalars, with
// their places, and what reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "records.hpp"

namespace {

namespace json = vob::json;

// Reads the text as T and folds either outcome into one string: "(read)" when it reads, otherwise
// the error's display, which is its message followed by its place. A single EXPECT_EQ can then
// check an expected success and an expected failure alike.
template <class T>
std::string error_of(const std::string& text) {
    auto r = json::from_text<T>(text);
    return r ? std::string("(read)") : r.error().display();
}

// Pairs an input text with the display it must produce. "(read)" in the display marks an input
// that must read without error.
struct Case {
    std::string input;
    std::string display;
};

TEST(JsonTyped, RecordErrors) {
    // Places count the bytes read so far on the line. A missing field is reported where the object
    // closes: `{"a":"x"}` is 9 bytes, so the error is at column 9. For `{"n":1} ` it is at column
    // 7, the brace, not after the trailing space. The expected results also show that -0, 1.0 and
    // 1e2 read as floating point (shown as `-0.0`, `1.0` and `100.0`), so a u32 field refuses them
    // by type rather than by value.
    const Case cases[] = {
        {"{}", "missing field `a` at line 1 column 2"},
        {R"({"a":"x"})", "missing field `n` at line 1 column 9"},
        {R"({"n":1} )", "missing field `a` at line 1 column 7"},
        {R"({"a":"x","a":"y"})", "duplicate field `a` at line 1 column 12"},
        {"[]", "invalid length 0, expected struct Pair with 2 elements at line 1 column 2"},
        {R"(["x"])", "invalid length 1, expected struct Pair with 2 elements at line 1 column 5"},
        {R"(["x",1,2])", "trailing characters at line 1 column 8"},
        {R"(["x",1,])", "trailing comma at line 1 column 8"},
        {R"("x")", "invalid type: string \"x\", expected struct Pair at line 1 column 3"},
        {"null", "invalid type: null, expected struct Pair at line 1 column 4"},
        {"true", "invalid type: boolean `true`, expected struct Pair at line 1 column 4"},
        {"1.5", "invalid type: floating point `1.5`, expected struct Pair at line 1 column 3"},
        {"x", "expected value at line 1 column 1"},
        {R"({"a":1,"n":1})", "invalid type: integer `1`, expected a string at line 1 column 6"},
        {R"({"a":"x","n":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 15"},
        {R"({"a":"x","n":4294967296})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 23"},
        {R"({"a":"x","n":1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 16"},
        {R"({"a":"x","n":1e2})", "invalid type: floating point `100.0`, expected u32 at line 1 column 16"},
        {R"({"a":"x","n":-0})", "invalid type: floating point `-0.0`, expected u32 at line 1 column 15"},
        {R"({"a":"x","n":18446744073709551616})",
         "invalid type: floating point `1.8446744073709552e19`, expected u32 at line 1 column 33"},
        {R"({"a":"x","n":"5"})", "invalid type: string \"5\", expected u32 at line 1 column 16"},
        {R"({"a":"x","n":null})", "invalid type: null, expected u32 at line 1 column 17"},
        {R"({"a":"x","n":true})", "invalid type: boolean `true`, expected u32 at line 1 column 17"},
        {R"({"a":"x","n":[1]})", "invalid type: sequence, expected u32 at line 1 column 13"},
        {R"({"a":"x","n":{}})", "invalid type: map, expected u32 at line 1 column 13"},
        {R"({"a":"a\"b\n","n":{}})", "invalid type: map, expected u32 at line 1 column 18"},
        {R"({"a":"x","n":5)", "EOF while parsing an object at line 1 column 14"},
        {"{\"a\":\"x\",\n \"n\": 5,\n \"n\": 6}", "duplicate field `n` at line 3 column 4"},
        {R"({"a":"x","n":5,"skip":{"deep":[1,2,{"x":null}]}})", "(read)"},
        {R"(["x",7])", "(read)"},
    };
    // Streaming the input into each check names the failing text in the test output.
    for (const auto& c : cases) EXPECT_EQ(error_of<jt::Pair>(c.input), c.display) << c.input;
    // The length message follows the record's field count and its number: one field gives "1
    // element", where Pair's two give "2 elements".
    EXPECT_EQ(error_of<jt::One>("[]"), "invalid length 0, expected struct One with 1 element at line 1 column 2");
    // The array form fills the fields in declared order, so ["x",7] gives a = "x" and n = 7.
    EXPECT_EQ(json::from_text<jt::Pair>(R"(["x",7])"), (jt::Pair{"x", 7}));
}

// Keys of every length the key comparison treats apart (bytes, half words, words, and more).
struct KeyLengths {
    // The JSON keys are 1, 3, 4, 5, 8, 9 and 17 bytes long. They are given in describe below, not
    // taken from these member names, so long_key reads from "a_key_of_17_bytes".
    std::uint32_t k = 0, key = 0, keys = 0, named = 0, eightkey = 0, ninechars = 0, long_key = 0;
    // The defaulted equality compares every field, so one EXPECT_EQ checks the whole record.
    friend bool operator==(const KeyLengths&, const KeyLengths&) = default;
};
// Found through the json::For<KeyLengths> tag argument. Each json::required pairs a key with a
// member pointer, and the fields are declared in the same order as the keys array in the next
// test.
constexpr auto describe(json::For<KeyLengths>) {
    using T = KeyLengths;
    return json::record<T>("KeyLengths", json::required("k", &T::k), json::required("key", &T::key),
                           json::required("keys", &T::keys), json::required("named", &T::named),
                           json::required("eightkey", &T::eightkey), json::required("ninechars", &T::ninechars),
                           json::required("a_key_of_17_bytes", &T::long_key));
}

// A key read in its declared place matches only when every byte does: a key changed in any one
// byte is an unknown key (skipped), so the field it stood for is missing.
TEST(JsonTyped, KeysMatchOnlyWhole) {
    // Must list the keys in their declared order: text() gives key i the value i + 1, and the
    // expected record is {1, ..., 7}.
    const std::string keys[] = {"k", "key", "keys", "named", "eightkey", "ninechars", "a_key_of_17_bytes"};
    // Builds a compact object holding every key. Key number `changed` has its byte `at` swapped
    // for 'x', or for 'y' if it already was 'x', so that byte always differs. Passing changed ==
    // size(keys) alters no key; text(1, 0) gives {"k":1,"xey":2,...}.
    const auto text = [&](std::size_t changed, std::size_t at) {
        std::string out = "{";
        for (std::size_t i = 0; i < std::size(keys); ++i) {
            std::string key = keys[i];
            if (i == changed) key[at] = key[at] == 'x' ? 'y' : 'x';
            // A comma goes before every member except the first.
            out += (i ? ",\"" : "\"") + key + "\":" + std::to_string(i + 1);
        }
        return out + "}";
    };
    EXPECT_EQ(json::from_text<KeyLengths>(text(std::size(keys), 0)), (KeyLengths{1, 2, 3, 4, 5, 6, 7}));
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        for (std::size_t at = 0; at < keys[i].size(); ++at) {
            // "missing field `" is 15 bytes and "` " is 2, so the first 17 + key-length bytes
            // cover the message up to the place, which varies with the text. For "k" that is the
            // 18 bytes "missing field `k` ". This also checks that the missing field is the one
            // whose key was changed.
            EXPECT_EQ(error_of<KeyLengths>(text(i, at)).substr(0, 17 + keys[i].size()),
                      "missing field `" + keys[i] + "` ")
                << text(i, at);
        }
    }
}

// Keys in any order read the same record, the field written but never read (`computed`) and an
// unknown key included wherever they stand; a key given twice is refused wherever the first one
// stood.
TEST(JsonTyped, KeysInEveryOrder) {
    // Holds one member per field of the record, plus "computed". The seven members give 7! = 5040
    // orders.
    std::vector<std::string> members = {R"("req":"r")",          R"("opt":3)",          R"("omitted":"o")",
                                        R"("def":["d"])",        R"("color":"Green")", R"("list":["l"])",
                                        R"("computed":"c")"};
    // The expected computed is empty, because that key is written but never read.
    const jt::Rules expected{"r", 3, "o", {"d"}, jt::Color::Green, {"l"}, ""};
    // Sorting first is needed: next_permutation only walks through every order when it starts from
    // the lowest one.
    std::sort(members.begin(), members.end());
    std::size_t orders = 0;
    do {
        std::string text = "{";
        // A size above 1 means a member already follows the "{", so a comma is needed.
        for (const auto& m : members) text += (text.size() > 1 ? "," : "") + m;
        const auto r = json::from_text<jt::Rules>(text + "}");
        ASSERT_TRUE(r.has_value()) << text << ": " << r.error().display();
        EXPECT_EQ(*r, expected) << text;
        // Only every 97th order (0, 97, ..., 4947) runs the costlier checks, which is 52 of the
        // 5040 orders.
        if (orders++ % 97 == 0) {
            // The unknown member's value is skipped whole, so the "req" nested inside it does not
            // count as the record's own field.
            EXPECT_EQ(json::from_text<jt::Rules>(text + R"(,"unknown":{"req":1}})"), expected) << text;
            for (const auto& m : members) {
                // Takes the key between the first two quotes: for "opt":3, find('"', 1) is 4, so
                // substr(1, 3) gives "opt".
                const std::string key = m.substr(1, m.find('"', 1) - 1);
                const auto twice = json::from_text<jt::Rules>(text + "," + m + "}");
                // A repeated "computed" still reads, because that key is never read and so never
                // counts as given twice.
                if (key == "computed") {
                    EXPECT_EQ(twice, expected) << text;
                } else {
                    ASSERT_FALSE(twice.has_value()) << text;
                    EXPECT_EQ(twice.error().message, "duplicate field `" + key + "`") << text;
                }
            }
        }
    } while (std::next_permutation(members.begin(), members.end()));
}

// A record whose member starts with a text of its own.
struct Preset {
    // The 40-byte default is longer than a sixteen-byte block, so a shorter text read into it
    // shows whether the old text is replaced.
    std::string text = std::string(40, 'z');
};
// The record has one required field, whose key is "text".
constexpr auto describe(json::For<Preset>) { return json::record<Preset>("Preset", json::required("text", &Preset::text)); }

// The separator, key and colon of a member in field order are matched in one piece where they
// stand as the compact writer or Python's json.dumps write them; any other spacing reads the
// same record through the general steps, and errors keep their places either way.
TEST(JsonTyped, MembersInOrderWithAnySpacing) {
    // The spacings are: compact; `": "` with `", "`; spaces around every token; newlines with
    // indentation; two spaces after a comma; a space before a comma; and a tab.
    for (const std::string text : {R"({"a":"x","n":7})", R"({"a": "x", "n": 7})", R"({ "a" : "x" , "n" : 7 })",
                                   "{\n  \"a\": \"x\",\n  \"n\": 7\n}", R"({"a":"x",  "n":7})",
                                   R"({"a":"x" ,"n":7})", "{\"a\":\"x\",\t\"n\":7}"}) {
        EXPECT_EQ(json::from_text<jt::Pair>(text), (jt::Pair{"x", 7})) << text;
    }
    // The places count the spaces too. In `{"a": "x", "n": 1, "n": 2}` the duplicate `n` is
    // reported at column 22, the closing quote of the second key.
    const Case cases[] = {
        {R"({"a": "x", "n": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 18"},
        {R"({"a": "x", "n" 1})", "expected `:` at line 1 column 16"},
        {R"({"a": "x", "n": 1,})", "trailing comma at line 1 column 19"},
        {R"({"a": "x", "n": 1, "n": 2})", "duplicate field `n` at line 1 column 22"},
        {R"({"a": "x", "m": 1})", "missing field `n` at line 1 column 18"},
        {R"({"a": "x", "a": "y"})", "duplicate field `a` at line 1 column 14"},
        {R"({"a": "x",)", "EOF while parsing a value at line 1 column 10"},
        {R"({"a": "x", )", "EOF while parsing a value at line 1 column 11"},
        {R"({"a": "x", "n)", "EOF while parsing a string at line 1 column 13"},
        {R"({"a": "x", "n":)", "EOF while parsing a value at line 1 column 15"},
        {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
        {R"({"a")", "EOF while parsing an object at line 1 column 4"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<jt::Pair>(c.input), c.display) << c.input;
}

// A string member reads what the value reader reads from the same text, and fails with the same
// message at the same place: strings of every length around a block of sixteen bytes (those
// found whole in one block are copied apart from the others), with a byte that needs a closer
// look at every position, and the text ending right after the string or going on.
TEST(JsonTyped, StringMembersOfEveryLengthAndContent) {
    // Lengths 0 to 39 fall below, at and past both 16 and 32 bytes.
    for (std::size_t length = 0; length < 40; ++length) {
        const std::string plain(length, 'a');
        // at runs up to length itself, so the inserted piece is also tried at the very end of the
        // string.
        for (std::size_t at = 0; at <= length; ++at) {
            // The pieces are valid escapes, a surrogate pair, raw UTF-8 and a run of escapes that
            // should read. The rest should fail: a control byte, bad UTF-8, unknown or short
            // escapes, lone or unpaired surrogates, an encoded surrogate, and a final backslash
            // that escapes the closing quote.
            for (const std::string inner : {"", "\\n", "\\\"", "\\u00e9", "\\ud83d\\ude00", "\xc3\xa9", "\x01",
                                            "\xc3(", "\\x", "\\u12", "\xed\xa0\x80", "\\\\", "\\/\\b\\f\\r\\t",
                                            "\\udc00", "\\ud800", "\\ud800x", "\\ud800\\u0041", "\\ud800\\n",
                                            "\\u00e9\xc3", "\\u12g4", "\\"}) {
                // "}" closes the object, the spaced form reaches the brace through whitespace, and
                // "" leaves the object open, so both readers must fail at the end of the text
                // alike.
                for (const std::string after : {"}", "              }", ""}) {
                    const std::string text =
                        R"({"only":")" + plain.substr(0, at) + inner + plain.substr(at) + "\"" + after;
                    // The untyped parse is the reference that the typed read must agree with, in
                    // success and in its display on failure.
                    const auto value = json::parse(text);
                    const auto typed = json::from_text<jt::One>(text);
                    ASSERT_EQ(typed.has_value(), value.has_value()) << text;
                    if (typed) {
                        // front().second is the value of the object's first member, which here is
                        // "only".
                        EXPECT_EQ(typed->only, *value->as_object()->front().second.as_string()) << text;
                    } else {
                        EXPECT_EQ(typed.error().display(), value.error().display()) << text;
                    }
                }
            }
        }
    }
    // A member that starts with a text of its own is replaced, not appended to.
    for (const std::string text : {"short", "a text longer than one block of sixteen bytes", "", "\\n"}) {
        // The text is placed in the JSON as it stands, so "\\n" is the two-byte escape that reads
        // as a newline.
        const auto r = json::from_text<Preset>(R"({"text":")" + text + "\"}");
        ASSERT_TRUE(r.has_value()) << text;
        // Equal to the given text in every case, including "", so nothing of the 40 'z' default
        // survives.
        EXPECT_EQ(r->text, text == "\\n" ? "\n" : text);
    }
}

// Each list is sized from the last list of its element type read before it: lists longer and
// shorter than their predecessor, empty ones, lists past the size remembered at most, and lists
// of several types in turn all read whole.
TEST(JsonTyped, ListsOfChangingLengths) {
    // The lengths go 3, 0, 1, 7, 1, 0, 2, then 3000, then 2, so each list is shorter or longer
    // than the one before it. The list is written by to_text and must read back equal.
    std::vector<std::vector<std::uint32_t>> lists = {{1, 2, 3}, {}, {4}, {5, 6, 7, 8, 9, 10, 11}, {12}, {}, {13, 14}};
    lists.push_back(std::vector<std::uint32_t>(3000, 7));
    lists.push_back({15, 16});
    const std::string text = json::to_text(lists);
    EXPECT_EQ(json::from_text<std::vector<std::vector<std::uint32_t>>>(text), lists);
    using Mixed = std::vector<std::pair<std::vector<std::string>, std::vector<std::vector<std::uint32_t>>>>;
    // The string lists and the nested integer lists take turns, so each element type is read with
    // lists of other types between its own.
    const Mixed mixed = {{{"a", "b", "c"}, lists}, {{}, {{1}}}, {{"d"}, {}}, {{"e", "f", "g", "h", "i"}, {{}, {2, 3}}}};
    EXPECT_EQ(json::from_text<Mixed>(json::to_text(mixed)), mixed);
}

TEST(JsonTyped, FieldRules) {
    // Only "req" is given. color takes its default, Blue, and computed stays empty although the
    // text gives it a value.
    const auto r = json::from_text<jt::Rules>(R"({"req":"r","computed":"ignored"})");
    ASSERT_TRUE(r.has_value()) << r.error().display();
    EXPECT_EQ(r->color, jt::Color::Blue);
    EXPECT_EQ(r->computed, "");
    // With defaults, "omitted" and "list" are left out, while "opt" is written as null and "def"
    // as [].
    EXPECT_EQ(json::to_text(*r), R"({"req":"r","opt":null,"def":[],"color":"Blue","computed":""})");

    jt::Rules full{"r", 3, "o", {"d"}, jt::Color::Green, {"l"}, "c"};
    const std::string written = json::to_text(full);
    EXPECT_EQ(written,
              R"({"req":"r","opt":3,"omitted":"o","def":["d"],"color":"Green","list":["l"],"computed":"c"})");
    // Cleared because reading never fills computed; without this the round trip could not compare
    // equal.
    full.computed.clear();  // written, never read
    EXPECT_EQ(json::from_text<jt::Rules>(written), full);
    // The array form holds six values in field order and has no place for computed, which is why
    // the length message below expects six elements.
    EXPECT_EQ(json::from_text<jt::Rules>(R"(["r",3,"o",["d"],"Green",["l"]])"), full);

    // A null is taken for "opt" and "omitted" but refused for "def" and "color". The color refusal
    // reads as a syntax-style "expected value", as the Enumerations cases show for a bare null.
    const Case cases[] = {
        {R"({"req":"r","opt":null,"omitted":null})", "(read)"},
        {R"({"opt":1})", "missing field `req` at line 1 column 9"},
        {R"({"req":"r","def":null})", "invalid type: null, expected a sequence at line 1 column 21"},
        {R"({"req":"r","color":null})", "expected value at line 1 column 20"},
        {R"(["r",null,null])", "(read)"},
        {R"(["r"])", "invalid length 1, expected struct Rules with 6 elements at line 1 column 5"},
        {R"(["r",null,null,[],"Red",[],"extra"])", "trailing characters at line 1 column 28"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<jt::Rules>(c.input), c.display) << c.input;
}

TEST(JsonTyped, Enumerations) {
    // A unit variant reads from its bare name, or from a one-member object whose value is null,
    // with surrounding spaces allowed.
    EXPECT_EQ(json::from_text<jt::Color>(R"("Green")"), jt::Color::Green);
    EXPECT_EQ(json::from_text<jt::Color>(R"( {"Green" : null} )"), jt::Color::Green);
    EXPECT_EQ(json::to_text(jt::Color::Green), R"("Green")");
    // Names match case by case, so "green" fails. The unknown-variant error is placed after the
    // closing quote: `"Purple"` ends at column 8. Numbers, null and arrays fail at column 1,
    // before anything is read.
    const Case cases[] = {
        {R"("Purple")", "unknown variant `Purple`, expected one of `Red`, `Green`, `Blue` at line 1 column 8"},
        {R"("green")", "unknown variant `green`, expected one of `Red`, `Green`, `Blue` at line 1 column 7"},
        {R"({"Green":1})", "invalid type: integer `1`, expected unit at line 1 column 10"},
        {R"({"Green":{}})", "invalid type: map, expected unit at line 1 column 9"},
        {R"({"Green":null,"Red":null})", "expected value at line 1 column 13"},
        {R"({"Green":null)", "EOF while parsing an object at line 1 column 13"},
        {R"({"Green" null})", "expected `:` at line 1 column 10"},
        {"{}", "expected value at line 1 column 2"},
        {"{", "EOF while parsing a value at line 1 column 1"},
        {"{1:null}", "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
        {"3", "expected value at line 1 column 1"},
        {"null", "expected value at line 1 column 1"},
        {"[]", "expected value at line 1 column 1"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<jt::Color>(c.input), c.display) << c.input;
    // With a single variant, the message names it alone instead of listing "one of".
    EXPECT_EQ(error_of<jt::Solo>(R"("x")"), "unknown variant `x`, expected `Only` at line 1 column 3");
}

TEST(JsonTyped, ExternallyTaggedUnions) {
    // Alternatives are chosen by the object's one key. "unit" may also stand as a bare string, and
    // "raw", whose content is an empty tuple, reads from [] with or without spaces inside.
    const std::pair<std::string, jt::Kind> reads[] = {
        {R"({"pair":{"a":"x","n":1}})", jt::Pair{"x", 1}},
        {R"("unit")", jt::Unit{}},
        {R"({"unit":null})", jt::Unit{}},
        {R"({"list":["a"]})", jt::Kind(std::in_place_index<2>, std::vector<std::string>{"a"})},
        {R"({"raw":[]})", jt::Kind(std::in_place_index<3>)},
        {R"({"raw":[ ]})", jt::Kind(std::in_place_index<3>)},
        {R"({"color":"Red"})", jt::Color::Red},
    };
    for (const auto& [text, expected] : reads) {
        const auto r = json::from_text<jt::Kind>(text);
        ASSERT_TRUE(r.has_value()) << text << ": " << r.error().display();
        EXPECT_TRUE(*r == expected) << text;
    }
    // The unit alternative is written as its bare name, and the others as a one-member object.
    EXPECT_EQ(json::to_text(jt::Kind(jt::Unit{})), R"("unit")");
    EXPECT_EQ(json::to_text(jt::Kind(std::in_place_index<3>)), R"({"raw":[]})");
    EXPECT_EQ(json::to_text(jt::Kind(std::in_place_index<2>, std::vector<std::string>{"a"})),
              R"({"list":["a"]})");

    // At the top level these messages carry no place, unlike every other case here.
    const Case cases[] = {
        // A bare name of an alternative with content has no place of its own at the top.
        {R"("pair")", "invalid type: unit variant, expected newtype variant"},
        {R"("raw")", "invalid type: unit variant, expected tuple variant"},
        {R"({"raw":[1]})", "trailing characters at line 1 column 9"},
        {R"({"raw":1})", "invalid type: integer `1`, expected tuple variant Kind::Raw at line 1 column 8"},
        {R"({"nope":1})",
         "unknown variant `nope`, expected one of `pair`, `unit`, `list`, `raw`, `color` at line 1 column 7"},
        {R"({"unit":null,"pair":{}})", "expected value at line 1 column 12"},
        {R"({"pair":{"a":"x"}})", "missing field `n` at line 1 column 17"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<jt::Kind>(c.input), c.display) << c.input;
    // An enclosing record or list places it.
    EXPECT_EQ(error_of<jt::Holder>(R"({"kind":"pair"})"),
              "invalid type: unit variant, expected newtype variant at line 1 column 15");
    // Inside a record or list the same error gains a place: `"pair"` ends at column 30 and the
    // error is given at 31, the byte after it.
    EXPECT_EQ(error_of<jt::Holder>(R"({"kind":"unit","kinds":["pair"]})"),
              "invalid type: unit variant, expected newtype variant at line 1 column 31");
}

TEST(JsonTyped, RecursiveUnion) {
    // The union nests through lists of itself.
    const std::string text = R"({"or":[{"var":"a"},{"and":[{"var":"b"}]},{"and":[]}]})";
    const auto e = json::from_text<jt::Expr>(text);
    ASSERT_TRUE(e.has_value()) << e.error().display();
    // Index 0 is the "or" alternative at the top.
    EXPECT_EQ(e->index(), 0u);
    // Writing the read value gives back the same text byte for byte.
    EXPECT_EQ(json::to_text(*e), text);
    // A second key after the first alternative's content is refused, placed where that content
    // ends.
    EXPECT_EQ(error_of<jt::Expr>(R"({"or":[],"and":[]})"), "expected value at line 1 column 8");
}

TEST(JsonTyped, InternallyAdjacentlyAndUntagged) {
    // The "kind" tag may come after the content fields when read, but it is written first.
    EXPECT_EQ(json::from_text<jt::Node>(R"({"isRequired":true,"kind":"leaf"})"),
              jt::Node(jt::Leaf{true}));
    EXPECT_EQ(json::to_text(jt::Node(jt::Leaf{true})), R"({"kind":"leaf","isRequired":true})");
    EXPECT_EQ(json::to_text(jt::Node(jt::Unit{})), R"({"kind":"none"})");
    // Keys the chosen alternative does not use, such as "extra", are skipped.
    EXPECT_EQ(json::from_text<jt::Node>(R"({"kind":"none","extra":1})"), jt::Node(jt::Unit{}));
    EXPECT_EQ(error_of<jt::Node>(R"({"isRequired":true})"), "missing field `kind` at line 1 column 19");
    // The tag's errors are placed where it stands, the content's at the end of the value.
    EXPECT_EQ(error_of<jt::Node>(R"({"kind":"x"})"),
              "unknown variant `x`, expected one of `leaf`, `pair`, `none` at line 1 column 11");
    EXPECT_EQ(error_of<jt::Node>(R"({"kind":"leaf"})"), "missing field `isRequired` at line 1 column 15");
    // A tag of the wrong type fails where it stands, column 9, even though a valid tag follows it.
    EXPECT_EQ(error_of<jt::Node>(R"({"kind":1,"kind":"leaf"})"),
              "invalid type: integer `1`, expected variant identifier at line 1 column 9");
    EXPECT_EQ(error_of<jt::Node>(R"({"kind":"none","kind":"leaf"})"), "duplicate field `kind` at line 1 column 21");
    EXPECT_EQ(error_of<jt::Node>("[]"), "missing field `kind` at line 1 column 2");
    // In the array form the first element is the tag and the rest are the alternative's content,
    // so ["pair","x"] gives Pair only one element.
    EXPECT_EQ(error_of<jt::Node>(R"(["pair","x"])"), "invalid length 1, expected struct Pair with 2 elements at line 1 column 12");
    EXPECT_EQ(json::from_text<jt::Node>(R"(["pair","x",1])"), jt::Node(jt::Pair{"x", 1}));

    // The tag and content keys may come in either order. The array form puts the tag first, and
    // the tag may be an integer index (1 picks TEXT) or a one-member object with a null value.
    for (const std::string text : {R"({"type":"TEXT","value":"x"})", R"({"value":"x","type":"TEXT"})",
                                   R"(["TEXT","x"])", R"([1,"x"])", R"({"type":{"TEXT":null},"value":"x"})"}) {
        EXPECT_EQ(json::from_text<jt::Detail>(text), jt::Detail(std::string("x"))) << text;
    }
    EXPECT_EQ(json::from_text<jt::Detail>(R"({"type":"NONE","value":null})"), jt::Detail(jt::Unit{}));
    // The unit alternative is written with no "value" member.
    EXPECT_EQ(json::to_text(jt::Detail(jt::Unit{})), R"({"type":"NONE"})");
    EXPECT_EQ(json::to_text(jt::Detail(std::string("x"))), R"({"type":"TEXT","value":"x"})");
    // Unlike Node, a tag of the wrong type here is reported at the end of the object, column 22.
    const Case detail_errors[] = {
        {R"({"type":"TEXT"})", "missing field `value` at line 1 column 15"},
        {R"({"type":"NONE","value":1})", "invalid type: integer `1`, expected unit at line 1 column 25"},
        {R"({"type":"TEXT","type":"TEXT"})", "duplicate field `type` at line 1 column 29"},
        {R"({"type":3,"value":"x"})", "invalid type: integer `3`, expected string or map at line 1 column 22"},
        {R"(["TEXT"])", "invalid length 1, expected adjacently tagged enum Detail at line 1 column 8"},
        {R"(["TEXT","x",1])", "invalid length 3, expected 2 elements in sequence at line 1 column 14"},
    };
    for (const auto& c : detail_errors) EXPECT_EQ(error_of<jt::Detail>(c.input), c.display) << c.input;

    // Each alternative is tried in turn on the same value. Only a value that none of them takes
    // gives the placeless "did not match" message; a syntax error keeps its usual place.
    EXPECT_EQ(json::from_text<jt::Loose>(R"({"a":"x","n":1})"), jt::Loose(jt::Pair{"x", 1}));
    EXPECT_EQ(json::from_text<jt::Loose>(R"("s")"), jt::Loose(std::string("s")));
    EXPECT_EQ(json::from_text<jt::Loose>("5"), jt::Loose(std::uint64_t{5}));
    EXPECT_EQ(json::from_text<jt::Loose>("null"), jt::Loose(jt::Unit{}));
    EXPECT_EQ(json::to_text(jt::Loose(std::uint64_t{5})), "5");
    EXPECT_EQ(json::to_text(jt::Loose(jt::Unit{})), "null");
    EXPECT_EQ(error_of<jt::Loose>("true"), "data did not match any variant of untagged enum Loose");
    EXPECT_EQ(error_of<jt::Loose>("[1,"), "EOF while parsing a value at line 1 column 3");
}

TEST(JsonTyped, ScalarsMapsTuplesAndRawValues) {
    // -9223372036854775809 reads as floating point, so i64 refuses it by type, while
    // 9223372036854775808 is refused by value. 1e39 is beyond the largest finite f32.
    const Case cases[] = {
        {R"({"u8":256})", "invalid value: integer `256`, expected u8 at line 1 column 9"},
        {R"({"i16":-32769})", "invalid value: integer `-32769`, expected i16 at line 1 column 13"},
        {R"({"i32":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 17"},
        {R"({"i64":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 26"},
        {R"({"i64":-9223372036854775809})",
         "invalid type: floating point `-9.223372036854776e18`, expected i64 at line 1 column 27"},
        {R"({"u64":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 9"},
        {R"({"f64":"1"})", "invalid type: string \"1\", expected f64 at line 1 column 10"},
        {R"({"f32":1e39})", "invalid value: floating point `1e39`, expected a finite f32 at line 1 column 11"},
        {R"({"flags":[]})", "invalid type: sequence, expected a map at line 1 column 9"},
        {R"({"flags":{"a":1}})", "invalid type: integer `1`, expected a boolean at line 1 column 15"},
        {R"({"pair":["x"]})", "invalid length 1, expected a tuple of size 2 at line 1 column 13"},
        {R"({"pair":["x",1,2]})", "trailing characters at line 1 column 16"},
        {R"({"pair":"x"})", "invalid type: string \"x\", expected a tuple of size 2 at line 1 column 11"},
        {R"({"raw":[1,}})", "expected value at line 1 column 11"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<jt::Mixed>(c.input), c.display) << c.input;

    // In flags the second "b" replaces the first. In raw both "z" members stay in the order given.
    const auto m = json::from_text<jt::Mixed>(
        R"({"u8":255,"i16":-32768,"i32":-5,"u64":18446744073709551615,"i64":-9223372036854775808,)"
        R"("f32":16777217,"f64":5,"flags":{"b":true,"a":false,"b":false},"pair":["x",1],)"
        R"("raw":{"z":1,"a":[true,null,-0,1e2,"\u0001"],"z":2}})");
    ASSERT_TRUE(m.has_value()) << m.error().display();
    // 16777217 (2^24 + 1) has no exact float and comes back as 16777216.0. The flags are written
    // in key order, and -0 and 1e2 in raw come back as -0.0 and 100.0.
    EXPECT_EQ(json::to_text(*m),
              R"({"u8":255,"i16":-32768,"i32":-5,"u64":18446744073709551615,"i64":-9223372036854775808,)"
              R"("f32":16777216.0,"f64":5.0,"flags":{"a":false,"b":false},"pair":["x",1],)"
              R"("raw":{"z":1,"a":[true,null,-0.0,100.0,"\u0001"],"z":2}})");
    // Default values are written in full; raw's default is written as null.
    EXPECT_EQ(json::to_text(jt::Mixed{}),
              R"({"u8":0,"i16":0,"i32":0,"u64":0,"i64":0,"f32":0.0,"f64":0.0,"flags":{},"pair":["",0],"raw":null})");
}

TEST(JsonTyped, ChecksRefuseAfterReading) {
    EXPECT_EQ(json::from_text<jt::Range>(R"({"low":1,"high":2})"), (jt::Range{1, 2}));
    // The check runs after the record is read. At the top level its error has no place.
    EXPECT_EQ(error_of<jt::Range>(R"({"low":2,"high":1})"),
              "invalid value: integer `2`, expected a low bound not above the high bound");
    // Inside a list the same check's error is placed at column 20, the byte after the element's
    // closing brace.
    EXPECT_EQ(error_of<std::vector<jt::Range>>(R"([{"low":2,"high":1}])"),
              "invalid value: integer `2`, expected a low bound not above the high bound at line 1 column 20");
    // Converting an already parsed value runs the same check and refuses the record as well.
    EXPECT_FALSE(json::from_value<jt::Range>(*json::parse(R"({"low":2,"high":1})")).has_value());
}

}  // namespace
