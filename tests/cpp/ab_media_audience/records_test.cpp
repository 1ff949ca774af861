// Audience records: what reads, how it is written back, and the exact reader errors with their
// places (the kind's own errors where they stand, the members' errors at the end of the
// audience).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audience_support.hpp"
#include "vob/ab_media/audience/audience.hpp"
#include "vob/ab_media/audience/payloads.hpp"

namespace {

namespace au = vob::ab_media::audience;
namespace json = vob::json;

// Returns "(read)" on success, so a case that unexpectedly parses fails with a visible mismatch
// instead of reading an error that is not there.
std::string error_of(const std::string& text) {
    auto r = au::read_audience(text);
    return r ? std::string("(read)") : r.error().display();
}

// Reads one audience and writes it straight back with json::to_text. The "(error) " prefix keeps a
// failure distinct from any written JSON.
std::string rewritten(const std::string& text) {
    auto r = au::read_audience(text);
    return r ? json::to_text(*r) : "(error) " + r.error().display();
}

// One row of a table: the text fed to the reader and the exact string it must produce.
struct Case {
    std::string input;
    std::string expected;
};

// Each row pairs an input text with the single written form it must produce. The loop then feeds
// that written form back in.
TEST(AudienceRecords, ReadAndWrittenBack) {
    const Case cases[] = {
        // "kind" anywhere; written first, every field in order, none as null.
        {R"({"id":"A","audience_type":"t","kind":"advertiser"})",
         R"({"kind":"advertiser","id":"A","audience_type":"t","audience_size":null,"mutable":null})"},
        {R"({"kind":"advertiser","id":"A","audience_type":"t","audience_size":7})",
         R"({"kind":"advertiser","id":"A","audience_type":"t","audience_size":7,"mutable":null})"},
        // Foreign members (also repeated) and unknown ones disappear.
        {R"({"kind":"advertiser","reach":1,"source_ref":"x","reach":2,"id":"","audience_type":"t","x":{"y":[1]}})",
         R"({"kind":"advertiser","id":"","audience_type":"t","audience_size":null,"mutable":null})"},
        // exclude_seed_audience none stays null, not false; the largest reach.
        {R"({"kind":"lookalike","id":"L","source_ref":"S","reach":4294967295})",
         R"({"kind":"lookalike","id":"L","source_ref":"S","reach":4294967295,"exclude_seed_audience":null,"mutable":null})"},
        {R"({"kind":"lookalike","id":"L","source_ref":"S","reach":0,"exclude_seed_audience":false})",
         R"({"kind":"lookalike","id":"L","source_ref":"S","reach":0,"exclude_seed_audience":false,"mutable":null})"},
        // Array forms become objects; the advertiser's audience_size may be left off the end.
        {R"(["lookalike","L","S",10,true,null])",
         R"({"kind":"lookalike","id":"L","source_ref":"S","reach":10,"exclude_seed_audience":true,"mutable":null})"},
        {R"(["advertiser","A","t",null,null])",
         R"({"kind":"advertiser","id":"A","audience_type":"t","audience_size":null,"mutable":null})"},
        // combine: absent and empty stay distinct.
        {R"({"kind":"rulebased","id":"R","source_ref":"ALL_PUBLISHER_USERS","combine":[]})",
         R"({"kind":"rulebased","id":"R","source_ref":"ALL_PUBLISHER_USERS","filters":null,"combine":[],"mutable":null})"},
        {R"({"kind":"rulebased","id":"R","source_ref":"A","combine":null,"filters":null})",
         R"({"kind":"rulebased","id":"R","source_ref":"A","filters":null,"combine":null,"mutable":null})"},
        // Filters and combinators: members in any order, unknown ones dropped, enumerations
        // also as one-member objects whose value is null or {}, no rule on content.
        {R"({"kind":"rulebased","id":"R","source_ref":"A","filters":{"filters":[{"attribute":"","operator":{"empty":null},"values":["x","x"],"Operator":1},{"operator":"contains_any_of","attribute":"a","values":[]},["not_empty","b",null]],"boolean_op":{"and":{}}},"combine":[{"operator":"diff","source_ref":"R","extra":[1]},["union","B",{"boolean_op":"or","filters":[]}]]})",
         R"({"kind":"rulebased","id":"R","source_ref":"A","filters":{"boolean_op":"and","filters":[{"operator":"empty","attribute":"","values":["x","x"]},{"operator":"contains_any_of","attribute":"a","values":[]},{"operator":"not_empty","attribute":"b","values":null}]},"combine":[{"operator":"diff","source_ref":"R","filters":null},{"operator":"union","source_ref":"B","filters":{"boolean_op":"or","filters":[]}}],"mutable":null})"},
        // Mutable data: created_at absent is null; a status object becomes its name.
        {R"({"kind":"advertiser","id":"A","audience_type":"t","mutable":{"status":{"published":null},"name":"n"}})",
         R"({"kind":"advertiser","id":"A","audience_type":"t","audience_size":null,"mutable":{"name":"n","status":"published","created_at":null}})"},
        {R"({"kind":"advertiser","id":"A","audience_type":"t","mutable":["n",{"published_as_intermediate":{}},"2024-01-01"]})",
         R"({"kind":"advertiser","id":"A","audience_type":"t","audience_size":null,"mutable":{"name":"n","status":"published_as_intermediate","created_at":"2024-01-01"}})"},
        // An escaped tag is still the tag.
        {R"({"ki\u006ed":"advertiser","id":"A","audience_type":"t"})",
         R"({"kind":"advertiser","id":"A","audience_type":"t","audience_size":null,"mutable":null})"},
    };
    // The second check makes the written form a fixed point: reading and writing the expected text
    // again must leave it unchanged. This means the writer never emits something the reader
    // rejects or alters.
    for (const auto& c : cases) {
        EXPECT_EQ(rewritten(c.input), c.expected) << c.input;
        // What is written reads back to the same audience.
        EXPECT_EQ(rewritten(c.expected), c.expected) << c.expected;
    }
}

// Columns count from 1 and point at the last character the reader consumed. In
// {"kind":"advertiser","kind":"advertiser"} the second key ends at column 27, where the duplicate
// is reported. In {"kind":"Advertiser","id":"A"} column 20 is the closing quote of the bad tag,
// and nothing after it is looked at.
TEST(AudienceRecords, KindErrorsArePlacedWhereFound) {
    // Texts that are neither objects nor arrays fail with "expected internally tagged enum
    // Audience", placed at the end of the value. For example, the quoted string "advertiser" fills
    // columns 1 to 12. In the array form, the tag is the first element, so [1,"A"] fails on the 1
    // at column 2.
    const Case cases[] = {
        {R"({"id":"A"})", "missing field `kind` at line 1 column 10"},
        {"[]", "missing field `kind` at line 1 column 2"},
        {R"({"kind":"advertiser","kind":"advertiser"})", "duplicate field `kind` at line 1 column 27"},
        {R"({"kind":"Advertiser","id":"A"})",
         "unknown variant `Advertiser`, expected one of `advertiser`, `lookalike`, `rulebased` at line 1 column 20"},
        {R"({"kind":"rule_based"})",
         "unknown variant `rule_based`, expected one of `advertiser`, `lookalike`, `rulebased` at line 1 column 20"},
        {R"({"id":"A","kind":null})", "invalid type: null, expected variant identifier at line 1 column 21"},
        {R"({"kind":0})", "invalid type: integer `0`, expected variant identifier at line 1 column 9"},
        {R"([1,"A"])", "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
        {R"("advertiser")", "invalid type: string \"advertiser\", expected internally tagged enum Audience at line 1 column 12"},
        {"null", "invalid type: null, expected internally tagged enum Audience at line 1 column 4"},
        {"12", "invalid type: integer `12`, expected internally tagged enum Audience at line 1 column 2"},
        {"true", "invalid type: boolean `true`, expected internally tagged enum Audience at line 1 column 4"},
        // An error in the kind comes before a later malformed member; a malformed member
        // before the kind comes first.
        {R"({"kind":"x","a":[1,})", "unknown variant `x`, expected one of `advertiser`, `lookalike`, `rulebased` at line 1 column 11"},
        {R"({"a":[1,},"kind":"x"})", "expected value at line 1 column 9"},
        {R"({"kind":"advertiser","id":"A","audience_type":"t"} x)", "trailing characters at line 1 column 52"},
        {R"({"kind":"advertiser","id":"A")", "EOF while parsing an object at line 1 column 29"},
    };
    // The input text is streamed into the failure, so a mismatching row identifies itself.
    for (const auto& c : cases) EXPECT_EQ(error_of(c.input), c.expected) << c.input;
}

// Member errors carry the column of the audience's closing brace, even for a value seen earlier.
// For a reach of 4294967296, one above the u32 maximum accepted in the previous test, the brace is
// at column 65 although the number ends at 64. A trailing space after the object is not counted,
// as the {"kind":"lookalike","id":"L"} case at column 29 shows.
TEST(AudienceRecords, MemberErrorsArePlacedAtTheEndOfTheAudience) {
    // In array forms, the reported length counts the elements after the kind tag.
    // ["lookalike","L","S",10,true] has four, and a lookalike needs five. A sixth element gives
    // the differently worded "expected 5 elements in sequence". A number written 1e1 is a floating
    // point and is reported as 10.0.
    const Case cases[] = {
        {R"({"kind":"advertiser"})", "missing field `id` at line 1 column 21"},
        {R"({"kind":"lookalike"})", "missing field `id` at line 1 column 20"},
        {R"({"kind":"lookalike","id":"L"} )", "missing field `source_ref` at line 1 column 29"},
        {R"({"kind":"lookalike","ID":"L","source_ref":"S","reach":1})", "missing field `id` at line 1 column 56"},
        {R"({"source_ref":"S","id":"L","kind":"lookalike"})", "missing field `reach` at line 1 column 46"},
        {R"({"kind":"lookalike","id":"L","source_ref":"S","reach":4294967296})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 65"},
        {R"({"kind":"lookalike","id":"L","source_ref":"S","reach":-1})",
         "invalid value: integer `-1`, expected u32 at line 1 column 57"},
        {R"({"kind":"lookalike","id":"L","source_ref":"S","reach":10.0})",
         "invalid type: floating point `10.0`, expected u32 at line 1 column 59"},
        {R"({"kind":"lookalike","id":"L","source_ref":"S","reach":1e1})",
         "invalid type: floating point `10.0`, expected u32 at line 1 column 58"},
        {R"({"kind":"lookalike","id":"L","source_ref":"S","reach":"10"})",
         "invalid type: string \"10\", expected u32 at line 1 column 59"},
        {R"({"kind":"lookalike","id":"L","source_ref":"S","reach":null})",
         "invalid type: null, expected u32 at line 1 column 59"},
        {R"({"kind":"lookalike","id":"L","source_ref":"S","reach":1,"exclude_seed_audience":"no"})",
         "invalid type: string \"no\", expected a boolean at line 1 column 85"},
        {R"({"kind":"advertiser","id":"A","audience_type":"t","audience_size":null,"audience_size":5})",
         "duplicate field `audience_size` at line 1 column 89"},
        {R"({"kind":"advertiser","id":1,"audience_type":"t"})",
         "invalid type: integer `1`, expected a string at line 1 column 48"},
        // Array forms.
        {R"(["lookalike","L","S",10,true])",
         "invalid length 4, expected struct variant Audience::Lookalike with 5 elements at line 1 column 29"},
        {R"(["lookalike","L","S",10,true,null,1])",
         "invalid length 6, expected 5 elements in sequence at line 1 column 36"},
        {R"(["advertiser","A","t"])",
         "invalid length 3, expected struct variant Audience::Advertiser with 4 elements at line 1 column 22"},
        {R"(["advertiser","A","t",1])",
         "invalid length 3, expected struct variant Audience::Advertiser with 4 elements at line 1 column 24"},
        {R"(["rulebased","R"])",
         "invalid length 1, expected struct variant Audience::RuleBased with 5 elements at line 1 column 17"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.input), c.expected) << c.input;
}

// Held members count toward the nesting limit like any other value: the audience is the first
// level, 127 are allowed in all.
TEST(AudienceRecords, NestingLimit) {
    // The unknown member x exists only to carry the nesting, and it is dropped once read.
    const std::string prefix = R"({"kind":"advertiser","id":"A","audience_type":"t","x":)";
    // nested(d) puts d opening brackets after the prefix, then d closing brackets and the
    // audience's closing brace.
    const auto nested = [&](int depth) { return prefix + std::string(depth, '[') + std::string(depth, ']') + "}"; };
    // 126 arrays plus the audience object make 127 levels, the most accepted, and x disappears
    // from the written form.
    EXPECT_EQ(rewritten(nested(126)), R"({"kind":"advertiser","id":"A","audience_type":"t","audience_size":null,"mutable":null})");
    // The 127th bracket is the 128th level. It sits at column prefix.size() + 127 because the
    // prefix fills columns 1 through prefix.size().
    EXPECT_EQ(error_of(nested(127)), "recursion limit exceeded at line 1 column " + std::to_string(prefix.size() + 127));
}

// The members of mutable data, filters and combinators, inside an audience: the errors of
// their readers (the audience's place is left out here).
TEST(AudienceRecords, NestedRecordErrors) {
    // Each helper embeds a fragment as one member of an otherwise valid audience, so any error
    // must come from that fragment's reader.
    const auto inside_mutable = [](const std::string& m) {
        return R"({"kind":"advertiser","id":"A","audience_type":"t","mutable":)" + m + "}";
    };
    const auto inside_filters = [](const std::string& f) {
        return R"({"kind":"rulebased","id":"R","source_ref":"A","filters":)" + f + "}";
    };
    const auto inside_combine = [](const std::string& c) {
        return R"({"kind":"rulebased","id":"R","source_ref":"A","combine":)" + c + "}";
    };
    // Wraps one filter in an and-list of filters inside the filters member.
    const auto filter = [&](const std::string& f) { return inside_filters(R"({"boolean_op":"and","filters":[)" + f + "]}"); };
    // An enumeration may be given as an object, but only with exactly one key whose value is a
    // unit. So {} and two keys both give "expected map with a single key", while 1 or true as the
    // value gives "expected unit". Names match exactly, so "AND", "and " and "Published" are
    // unknown variants.
    const Case cases[] = {
        {inside_mutable("{}"), "missing field `name`"},
        {inside_mutable(R"({"name":"n"})"), "missing field `status`"},
        {inside_mutable(R"("x")"), "invalid type: string \"x\", expected struct MutableAudienceData"},
        {inside_mutable(R"(["n","ready"])"), "invalid length 2, expected struct MutableAudienceData with 3 elements"},
        {inside_mutable(R"(["n","ready",null,1])"), "invalid length 4, expected 3 elements in sequence"},
        {inside_mutable(R"({"name":"n","status":"Published"})"),
         "unknown variant `Published`, expected one of `ready`, `published`, `published_as_intermediate`"},
        {inside_mutable(R"({"name":"n","status":{"published":1}})"), "invalid type: integer `1`, expected unit"},
        {inside_mutable(R"({"name":"n","status":{}})"), "invalid value: map, expected map with a single key"},
        {inside_mutable(R"({"name":"n","status":{"ready":null,"published":null}})"),
         "invalid value: map, expected map with a single key"},
        {inside_mutable(R"({"name":"n","status":1})"), "invalid type: integer `1`, expected string or map"},
        {inside_filters(R"("and")"), "invalid type: string \"and\", expected struct AudienceFilters"},
        {inside_filters("{}"), "missing field `boolean_op`"},
        {inside_filters(R"({"boolean_op":"AND","filters":[]})"), "unknown variant `AND`, expected `and` or `or`"},
        {inside_filters(R"({"boolean_op":"and ","filters":[]})"), "unknown variant `and `, expected `and` or `or`"},
        {inside_filters(R"({"boolean_op":{"and":true},"filters":[]})"), "invalid type: boolean `true`, expected unit"},
        {inside_filters(R"({"boolean_op":{"and":null,"or":null},"filters":[]})"),
         "invalid value: map, expected map with a single key"},
        {inside_filters(R"({"boolean_op":"and","filters":null})"), "invalid type: null, expected a sequence"},
        {inside_filters(R"({"boolean_op":"and","filters":[],"filters":[]})"), "duplicate field `filters`"},
        {filter("{}"), "missing field `operator`"},
        {filter(R"({"Operator":"empty","attribute":"a"})"), "missing field `operator`"},
        {filter(R"({"operator":"empty"})"), "missing field `attribute`"},
        {filter(R"({"operator":"empty","attribute":"a","values":null,"values":[]})"), "duplicate field `values`"},
        {filter(R"({"operator":"empty","attribute":"a","values":[1]})"), "invalid type: integer `1`, expected a string"},
        {filter(R"({"operator":"empty","attribute":2})"), "invalid type: integer `2`, expected a string"},
        {filter(R"({"operator":"is","attribute":"a"})"),
         "unknown variant `is`, expected one of `contains_any_of`, `contains_none_of`, `contains_all_of`, `empty`, `not_empty`"},
        {filter(R"(["empty","a"])"), "invalid length 2, expected struct AudienceFilter with 3 elements"},
        {filter(R"(["empty","a",null,1])"), "invalid length 4, expected 3 elements in sequence"},
        {inside_combine("{}"), "invalid type: map, expected a sequence"},
        {inside_combine("[{}]"), "missing field `operator`"},
        {inside_combine(R"([{"operator":"union"}])"), "missing field `source_ref`"},
        {inside_combine(R"([{"operator":"union","source_ref":3}])"), "invalid type: integer `3`, expected a string"},
        {inside_combine(R"([{"operator":"join","source_ref":"A"}])"),
         "unknown variant `join`, expected one of `intersect`, `union`, `diff`"},
        {inside_combine(R"([["union","A"]])"), "invalid length 2, expected struct AudienceCombinator with 3 elements"},
        {inside_combine(R"([{"operator":"union","source_ref":"A","filters":"x"}])"),
         "invalid type: string \"x\", expected struct AudienceFilters"},
    };
    // Only the message before the place is compared, and EXPECT_NE requires that a place is
    // present.
    for (const auto& c : cases) {
        std::string e = error_of(c.input);
        // Searches for " at line " because none of the expected messages contains that text.
        const auto at = e.find(" at line ");
        EXPECT_NE(at, std::string::npos) << c.input;
        EXPECT_EQ(e.substr(0, at), c.expected) << c.input;
    }
}

// Inside a list the same rules hold: an audience's member error is placed at its end.
TEST(AudienceRecords, InsideAPayload) {
    // Reads a whole payload directly from text. Errors inside the payload keep their places.
    const auto read = [](const std::string& text) {
        auto r = json::from_text<au::RequestedAudiencePayload>(text);
        return r ? json::to_text(*r) : r.error().display();
    };
    // The unknown member other is dropped, and target_ref is written before audiences whatever the
    // input order.
    EXPECT_EQ(read(R"({"audiences":[],"target_ref":"A","other":[1]})"), R"({"target_ref":"A","audiences":[]})");
    // Column 52 is the closing brace of the first audience, {"kind":"advertiser"}. The reader
    // stops there, so the empty second audience is never examined.
    EXPECT_EQ(read(R"({"target_ref":"A","audiences":[{"kind":"advertiser"}, {}]})"),
              "missing field `id` at line 1 column 52");
    EXPECT_EQ(read(R"({"target_ref":"A","audiences":[{"kind":"x"}]})"),
              "unknown variant `x`, expected one of `advertiser`, `lookalike`, `rulebased` at line 1 column 42");
    // The array form of a payload takes target_ref and audiences. With one element, the error
    // falls on the closing bracket at column 5.
    EXPECT_EQ(read(R"(["A"])"), "invalid length 1, expected struct RequestedAudiencePayload with 2 elements at line 1 column 5");
    // A third element is not reported as a length error, as an audience array's extra element is.
    // It is reported as trailing characters at its own column, 9.
    EXPECT_EQ(read(R"(["A",[],1])"), "trailing characters at line 1 column 9");
    EXPECT_EQ(read(R"({"target_ref":"A"})"), "missing field `audiences` at line 1 column 18");
    // A payload's own member error is placed at the value, where column 18 is the end of null, not
    // at the end of the payload as audience member errors are.
    EXPECT_EQ(read(R"({"target_ref":null,"audiences":[]})"), "invalid type: null, expected a string at line 1 column 18");
    EXPECT_EQ(read("null"), "invalid type: null, expected struct RequestedAudiencePayload at line 1 column 4");
    // Read as given: neither sorted nor stripped.
    const std::string kept =
        R"({"target_ref":"B","audiences":[{"kind":"advertiser","id":"B","audience_type":"t","audience_size":null,"mutable":{"name":"n","status":"ready","created_at":null}},{"kind":"advertiser","id":"A","audience_type":"t","audience_size":null,"mutable":null}]})";
    // The text is already in written form, so equality with the input is the whole check.
    EXPECT_EQ(read(kept), kept);
}

// A parsed value reads the same way (without places).
TEST(AudienceRecords, FromAParsedValue) {
    // Parses text into a generic value first, then converts it. A parse failure is marked "(parse)
    // " to tell it apart from a conversion error.
    const auto read = [](const std::string& text) {
        auto v = json::parse(text);
        if (!v) return std::string("(parse) ") + v.error().display();
        auto r = json::from_value<au::Audience>(*v);
        return r ? json::to_text(*r) : r.error().display();
    };
    // A status given as {"ready":{}} is written as the plain name, and the absent created_at is
    // written as null.
    EXPECT_EQ(read(R"({"id":"A","audience_type":"t","kind":"advertiser","mutable":{"name":"n","status":{"ready":{}}}})"),
              R"({"kind":"advertiser","id":"A","audience_type":"t","audience_size":null,"mutable":{"name":"n","status":"ready","created_at":null}})");
    EXPECT_EQ(read(R"({"kind":1})"), "invalid type: integer `1`, expected variant identifier");
    // The conversion still reports a duplicate kind, so repeated keys survive parsing into a
    // value.
    EXPECT_EQ(read(R"({"kind":"lookalike","kind":"lookalike"})"), "duplicate field `kind`");
    // When the first kind has the wrong type, that type error is reported rather than the
    // duplicate.
    EXPECT_EQ(read(R"({"kind":5,"kind":"lookalike"})"), "invalid type: integer `5`, expected variant identifier");
    EXPECT_EQ(read("[]"), "missing field `kind`");
    EXPECT_EQ(read(R"({"id":"A"})"), "missing field `kind`");
    // There are six elements after the tag, one more than a lookalike takes.
    EXPECT_EQ(read(R"(["lookalike","L","S",1,null,null,2])"), "invalid length 6, expected 5 elements in sequence");
    EXPECT_EQ(read("null"), "invalid type: null, expected internally tagged enum Audience");
}

// Strips a fully populated rule-based audience and checks that everything except its mutable data
// survives.
TEST(AudienceRecords, WithoutMutableFieldsKeepsEverythingElse) {
    auto a = au::read_audience(
        R"({"kind":"rulebased","id":"R","source_ref":"A","filters":{"boolean_op":"or","filters":[]},"combine":[{"operator":"union","source_ref":"B"}],"mutable":{"name":"n","status":"ready"}})");
    ASSERT_TRUE(a.has_value());
    // without_mutable_fields is called on the audience that was read. That audience must keep its
    // mutable data, as the check below shows.
    const au::Audience stripped = a->without_mutable_fields();
    EXPECT_EQ(json::to_text(stripped),
              R"({"kind":"rulebased","id":"R","source_ref":"A","filters":{"boolean_op":"or","filters":[]},"combine":[{"operator":"union","source_ref":"B","filters":null}],"mutable":null})");
    EXPECT_TRUE(std::get<au::RuleBasedAudience>(*a).mutable_data.has_value());  // the original is unchanged
    // Stripping an audience with mutable data and one without gives the same result for both, in
    // input order.
    const auto list = au::strip_mutable_entries_from_audiences({*a, stripped});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], stripped);
    EXPECT_EQ(list[1], stripped);
}

// The first text reads and the second does not. The error is one generic message, naming neither
// the failing text nor the reader's own error.
TEST(AudienceRecords, ReadingAListStopsAtTheFirstBadText) {
    const std::vector<std::string> texts = {R"({"kind":"advertiser","id":"A","audience_type":"t"})", "{", "[[["};
    const auto read = au::read_audiences(texts);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().display(), "Failed to convert audience");
    // An empty list of texts reads to an empty vector rather than an error.
    EXPECT_EQ(au::read_audiences(std::vector<std::string>{})->size(), 0u);
    // A span holding only the first text, which is valid, reads successfully and yields audience
    // A.
    EXPECT_EQ(au::read_audiences(std::span(texts).first(1))->front().id(), "A");
}

}  // namespace
