// Requirement flags: JSON both ways, tolerant details, membership tests and constructors.
#include <gtest/gtest.h>

#include <string>

#include "vob/models/feature.hpp"

namespace {

namespace json = vob::json;
using namespace vob::models::feature;
using vob::models::format_types::v0::FormatType;
using vob::models::format_types::v0::HashingAlgorithm;

// Wraps a known detail value, because flags with unknown details never compare equal.
RequirementFlag flag(std::string name, RequirementFlagValue value) {
    return RequirementFlag{std::move(name), KnownOrUnknownRequirementFlagValue::known(std::move(value))};
}

TEST(Requirements, WorkedExamples) {
    const std::string canonical =
        R"({"optional":[{"name":"MULTIPLE_MATCHING_ID","details":{"type":"SUPPORTED"}},{"name":"SEGMENTS_DATA","details":{"type":"DATASET"}}],)"
        R"("required":[{"name":"MATCHING_DATA","details":{"type":"DATASET"}},{"name":"MATCHING_DATA_USER_ID_FORMAT","details":{"type":"PROPERTY","value":"STRING"}},)"
        R"({"name":"MATCHING_DATA_USER_ID_HASHING_ALGORITHM","details":{"type":"PROPERTY","value":"SHA256_HEX"}}]})";
    const auto r = json::from_text<Requirements>(canonical);
    ASSERT_TRUE(r.has_value()) << r.error().display();
    EXPECT_EQ(r->optional.size(), 2u);
    EXPECT_EQ(r->required.size(), 3u);
    EXPECT_EQ(json::to_text(*r), canonical);

    // Keys may come in any order, details may be the positional pair ["DATASET",null], and extra
    // keys such as "comment" are dropped. The lowercase "dataset" does not fail the read; it makes
    // those details unknown.
    const auto other = json::from_text<Requirements>(
        R"({"required":[{"name":"MATCHING_DATA","details":["DATASET",null]},{"name":"MATCHING_DATA_USER_ID_FORMAT","details":{"value":"EMAIL","type":"PROPERTY","comment":1}}],)"
        R"("optional":[{"name":"SEGMENTS_DATA","details":{"type":"dataset"}}]})");
    ASSERT_TRUE(other.has_value()) << other.error().display();
    // optional is always written before required, and unknown details are written as null.
    EXPECT_EQ(json::to_text(*other),
              R"({"optional":[{"name":"SEGMENTS_DATA","details":null}],"required":[{"name":"MATCHING_DATA","details":{"type":"DATASET"}},)"
              R"({"name":"MATCHING_DATA_USER_ID_FORMAT","details":{"type":"PROPERTY","value":"EMAIL"}}]})");
    const auto matching = flag("MATCHING_DATA", RequirementFlagValue::dataset());
    EXPECT_TRUE(other->contains_required(matching));
    EXPECT_FALSE(other->contains_optional(matching));
    // SEGMENTS_DATA was read with unknown details, so it does not match a known dataset flag of
    // the same name.
    EXPECT_FALSE(other->contains_optional(flag("SEGMENTS_DATA", RequirementFlagValue::dataset())));
}

// Odd details never fail a flag; they read as unknown and are written as null. Positional details
// are [type, value], where the type is a name or an index (0 is SUPPORTED, 2 is PROPERTY, 3 is out
// of range). PROPERTY needs a string value, which may be empty, SUPPORTED must have no value, and
// a repeated key makes the details unknown.
TEST(Requirements, DetailsAreKnownOrUnknown) {
    const std::pair<std::string, std::string> cases[] = {
        // details as read -> details as written
        {R"({"type":"SUPPORTED"})", R"({"type":"SUPPORTED"})"},
        {R"({"type":"DATASET","value":null})", R"({"type":"DATASET"})"},
        {R"({"value":"EMAIL","type":"PROPERTY","comment":1})", R"({"type":"PROPERTY","value":"EMAIL"})"},
        {R"({"type":"PROPERTY","value":""})", R"({"type":"PROPERTY","value":""})"},
        {R"({"type":{"PROPERTY":null},"value":"x"})", R"({"type":"PROPERTY","value":"x"})"},
        {R"([2,"EMAIL"])", R"({"type":"PROPERTY","value":"EMAIL"})"},
        {R"([0,null])", R"({"type":"SUPPORTED"})"},
        {R"(["DATASET",null])", R"({"type":"DATASET"})"},
        {"null", "null"},
        {R"({"type":"PROPERTY"})", "null"},
        {R"({"type":"SUPPORTED","value":"x"})", "null"},
        {R"({"type":"dataset"})", "null"},
        {R"({"type":1})", "null"},
        {R"({"type":"DATASET","type":"DATASET"})", "null"},
        {R"({"type":"PROPERTY","value":"a","value":"b"})", "null"},
        {R"("DATASET")", "null"},
        {R"(["SUPPORTED"])", "null"},
        {R"(["SUPPORTED",null,null])", "null"},
        {R"([3,null])", "null"},
        {R"({"type":"PROPERTY","value":7})", "null"},
    };
    for (const auto& [details, written] : cases) {
        const auto f = json::from_text<RequirementFlag>(R"({"name":"N","details":)" + details + "}");
        ASSERT_TRUE(f.has_value()) << details << ": " << f.error().display();
        EXPECT_EQ(json::to_text(*f), R"({"name":"N","details":)" + written + "}") << details;
    }
}

// Unlike bad details, a bad flag or a bad requirements object is a hard error. The display ends
// with a line and column, which in these cases is the last character read, for example column 4 of
// "null".
TEST(Requirements, ReadingErrors) {
    const std::pair<std::string, std::string> flags[] = {
        {R"({"details":null})", "missing field `name` at line 1 column 16"},
        {R"({"name":"N"})", "missing field `details` at line 1 column 12"},
        {R"({"name":"N","name":"M","details":null})", "duplicate field `name` at line 1 column 18"},
        {"[]", "invalid length 0, expected struct RequirementFlag with 2 elements at line 1 column 2"},
        {R"(["N"])", "invalid length 1, expected struct RequirementFlag with 2 elements at line 1 column 5"},
        {"3", "invalid type: integer `3`, expected struct RequirementFlag at line 1 column 1"},
        {R"({"name":1,"details":null})", "invalid type: integer `1`, expected a string at line 1 column 9"},
        {R"({"name":"N","details":{"type":[}})", "expected value at line 1 column 32"},
        {R"(["N",{"type":"DATASET"}])", "(read)"},
    };
    for (const auto& [text, display] : flags) {
        const auto f = json::from_text<RequirementFlag>(text);
        EXPECT_EQ(f ? std::string("(read)") : f.error().display(), display) << text;
    }
    const std::pair<std::string, std::string> requirements[] = {
        {"{}", "missing field `optional` at line 1 column 2"},
        {R"({"optional":[]})", "missing field `required` at line 1 column 15"},
        {R"({"optional":[],"required":[],"optional":[]})", "duplicate field `optional` at line 1 column 39"},
        {"[[]]", "invalid length 1, expected struct Requirements with 2 elements at line 1 column 4"},
        {"null", "invalid type: null, expected struct Requirements at line 1 column 4"},
        {R"({"optional":{},"required":[]})", "invalid type: map, expected a sequence at line 1 column 12"},
        {R"([[],[],[]])", "trailing characters at line 1 column 8"},
    };
    for (const auto& [text, display] : requirements) {
        const auto r = json::from_text<Requirements>(text);
        EXPECT_EQ(r ? std::string("(read)") : r.error().display(), display) << text;
    }
}

TEST(Requirements, MembershipAndConstructors) {
    // A default Requirements holds no flags in either list.
    Requirements r;
    const auto unknown = RequirementFlag{"SEGMENTS_DATA", KnownOrUnknownRequirementFlagValue::unknown()};
    EXPECT_FALSE(r.contains_optional(flag("X", RequirementFlagValue::supported())));
    r.optional = {unknown, flag("P", RequirementFlagValue::property(""))};
    r.required = {flag("MATCHING_DATA", RequirementFlagValue::dataset()),
                  flag("MATCHING_DATA", RequirementFlagValue::dataset())};
    EXPECT_FALSE(r.contains_optional(unknown));  // unknown details equal nothing, not even themselves
    // Unknown details never match known ones, even when the names agree.
    EXPECT_FALSE(r.contains_optional(flag("SEGMENTS_DATA", RequirementFlagValue::dataset())));
    EXPECT_TRUE(r.contains_optional(flag("P", RequirementFlagValue::property(""))));
    // Property values take part in the comparison, so "" and "x" differ.
    EXPECT_FALSE(r.contains_optional(flag("P", RequirementFlagValue::property("x"))));
    EXPECT_FALSE(r.contains_required(flag("MATCHING_DATA", RequirementFlagValue::supported())));
    // Names are compared case-sensitively.
    EXPECT_FALSE(r.contains_required(flag("matching_data", RequirementFlagValue::dataset())));
    // Duplicate flags are allowed. Membership is true when any entry matches, and both copies are
    // written back.
    EXPECT_TRUE(r.contains_required(flag("MATCHING_DATA", RequirementFlagValue::dataset())));
    EXPECT_EQ(json::to_text(r.required), R"([{"name":"MATCHING_DATA","details":{"type":"DATASET"}},)"
                                         R"({"name":"MATCHING_DATA","details":{"type":"DATASET"}}])");

    EXPECT_EQ(json::to_text(*RequirementFlag::from_matching_id_format(FormatType::HashSha256Hex)),
              R"({"name":"MATCHING_DATA_USER_ID_FORMAT","details":{"type":"PROPERTY","value":"HASH_SHA256_HEX"}})");
    // A missing hashing algorithm is written as the property value "UNHASHED".
    EXPECT_EQ(json::to_text(RequirementFlag::from_matching_id_hashing_algorithm(std::nullopt)),
              R"({"name":"MATCHING_DATA_USER_ID_HASHING_ALGORITHM","details":{"type":"PROPERTY","value":"UNHASHED"}})");
    EXPECT_EQ(json::to_text(RequirementFlag::from_matching_id_hashing_algorithm(HashingAlgorithm::Sha256Hex)),
              R"({"name":"MATCHING_DATA_USER_ID_HASHING_ALGORITHM","details":{"type":"PROPERTY","value":"SHA256_HEX"}})");
    // from_supported takes any name and gives it SUPPORTED details with no value.
    EXPECT_EQ(json::to_text(RequirementFlag::from_supported("DROP_INVALID_ROWS")),
              R"({"name":"DROP_INVALID_ROWS","details":{"type":"SUPPORTED"}})");
}

}  // namespace
