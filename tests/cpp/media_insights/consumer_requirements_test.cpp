// Consumer requirements: their JSON and the compatibility test against a data lab's offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "vob/json/json.hpp"
#include "vob/models/consumer_requirements.hpp"

namespace {

using namespace vob;
using models::feature::ConsumerRequirements;
using models::feature::Requirements;

// Flags by letter: A to D and X are datasets, P a property "P" = "v", S a supported flag, U a flag
// whose details are unknown.
std::string flag(char c) {
    switch (c) {
        // Q differs from P only in the case of its value, and S carries the dataset name "A" with
        // other details, so these pairs test that a flag is matched on its details and not only on
        // its name. Any letter not listed becomes a dataset named by that letter.
        case 'P': return R"({"name":"P","details":{"type":"PROPERTY","value":"v"}})";
        case 'Q': return R"({"name":"P","details":{"type":"PROPERTY","value":"V"}})";
        case 'S': return R"({"name":"A","details":{"type":"SUPPORTED"}})";
        case 'U': return R"({"name":"U","details":{"type":"OTHER"}})";
        default: return std::string(R"({"name":")") + c + R"(","details":{"type":"DATASET"}})";
    }
}
std::string flags(std::string_view letters) {
    std::string out = "[";
    // A separator is added once the text holds more than the opening bracket, so "AB" gives [A,B]
    // and an empty string gives [].
    for (char c : letters) out += (out.size() > 1 ? "," : "") + flag(c);
    return out + "]";
}
std::string has(char c) { return R"({"has":)" + flag(c) + "}"; }
// Writes {"kind":[operands]} with the operands as raw JSON text. With no operands it gives an
// empty array, such as {"or":[]}, which the table uses for empty conditions.
std::string op(std::string_view kind, std::initializer_list<std::string> operands) {
    std::string out = "{\"" + std::string(kind) + "\":[";
    // Each operand after the first is preceded by a comma, so the operand text is joined exactly
    // as given.
    bool first = true;
    for (const auto& o : operands) {
        out += (first ? "" : ",") + o;
        first = false;
    }
    return out + "]}";
}

// Reads the consumer from its optional letters and raw condition text ("null" for no condition),
// and the lab from its two letter lists, then asks the consumer whether it fits the lab. A parse
// failure is reported with the reader's message.
bool compatible(std::string_view optional, const std::string& required, std::string_view lab_required,
                std::string_view lab_optional) {
    auto consumer = json::from_text<ConsumerRequirements>(R"({"optional":)" + flags(optional) +
                                                          R"(,"required":)" + required + "}");
    EXPECT_TRUE(consumer) << consumer.error().message;
    auto provider = json::from_text<Requirements>(R"({"optional":)" + flags(lab_optional) + R"(,"required":)" +
                                                  flags(lab_required) + "}");
    EXPECT_TRUE(provider) << provider.error().message;
    return consumer->is_compatible_with(*provider);
}

TEST(ConsumerRequirements, CompatibilityTable) {
    // The condition A and (B or C). In the worked example the lab offers A, B, C and D, so the
    // condition holds; lab-required A is covered by the operand has(A) and B by the operand (B or
    // C), so the answer is true. Adding X to the lab's required list leaves X uncovered, so that
    // row is false.
    const std::string room = op("and", {has('A'), op("or", {has('B'), has('C')})});
    struct Case {
        const char* what;
        std::string_view optional;
        std::string required;
        std::string_view lab_required, lab_optional;
        bool compatible;
    };
    // An empty or is false and an empty and is true, as for any_of and all_of over nothing. An
    // empty and at top level has no operands to cover the lab's A, but one nested inside is itself
    // an operand that accepts any flag, so A and X are both covered. The last row fails because
    // and(A,B), checked against A alone, lacks B.
    const Case cases[] = {
        {"worked example", "D", room, "AB", "CD", true},
        {"uncovered required flag", "D", room, "ABX", "CD", false},
        {"required flag covered by optional list", "D", room, "ABD", "C", true},
        {"condition fails", "D", room, "A", "D", false},
        {"no condition, nothing required", "", "null", "", "ABC", true},
        {"no condition, a flag required", "", "null", "A", "", false},
        {"empty or never holds", "", op("or", {}), "", "A", false},
        {"empty and holds but covers nothing", "", op("and", {}), "A", "", false},
        {"empty and inside covers everything", "", op("and", {op("and", {})}), "AX", "", true},
        {"xor of two offered", "", op("exclusiveOr", {has('A'), has('B')}), "", "AB", false},
        {"xor of one offered", "", op("exclusiveOr", {has('A'), has('B')}), "", "B", true},
        {"xor of the same flag twice", "", op("exclusiveOr", {has('A'), has('A')}), "", "A", false},
        {"unknown required details never covered", "U", "null", "U", "", false},
        {"has of unknown details never true", "", has('U'), "", "U", false},
        {"property value must match exactly", "", has('P'), "", "Q", false},
        {"property value matches", "", has('P'), "P", "", true},
        {"supported is not dataset", "", has('A'), "", "S", false},
        {"has at top level covers its flag", "", has('A'), "A", "", true},
        {"and operand covers only when all parts accept", "", op("and", {op("and", {has('A'), has('B')})}), "AB",
         "", false},
    };
    // Each row's description is printed on failure, so a wrong row can be found by name.
    for (const Case& c : cases) {
        EXPECT_EQ(compatible(c.optional, c.required, c.lab_required, c.lab_optional), c.compatible) << c.what;
    }
}

// The rules read directly, each flag compared with every flag of the other side.
bool direct_match(const models::feature::RequirementOp& op, const std::vector<const models::feature::RequirementFlag*>& flags) {
    using Op = models::feature::RequirementOp;
    // Evaluates an operand over the same offered flags.
    const auto match = [&](const Op& operand) { return direct_match(operand, flags); };
    // or needs one operand true, and needs all of them, exclusiveOr exactly one. Two true
    // operands, even the same flag twice, make exclusiveOr false.
    switch (op.index()) {
        case Op::OR: return std::ranges::any_of(std::get<Op::OR>(op), match);
        case Op::AND: return std::ranges::all_of(std::get<Op::AND>(op), match);
        case Op::EXCLUSIVE_OR: return std::ranges::count_if(std::get<Op::EXCLUSIVE_OR>(op), match) == 1;
        // A has condition holds when any offered flag equals the wanted flag, compared with the
        // flags' own equality.
        default: {
            const auto& wanted = std::get<Op::HAS>(op);
            return std::ranges::any_of(flags, [&](const models::feature::RequirementFlag* f) { return *f == wanted; });
        }
    }
}

// There are two tests. First, the condition must hold over everything the lab offers, required and
// optional together. Second, each flag the lab requires must be listed among the consumer's
// optional flags, or be accepted by one top-level operand of the condition evaluated over that
// flag alone.
bool direct_compatible(const ConsumerRequirements& consumer, const Requirements& provider) {
    using Op = models::feature::RequirementOp;
    // Pointers into provider's lists, so provider must outlive offered.
    std::vector<const models::feature::RequirementFlag*> offered;
    for (const auto& f : provider.required) offered.push_back(&f);
    for (const auto& f : provider.optional) offered.push_back(&f);
    // Without a condition this test is skipped, and operands stays empty below, so only the
    // consumer's optional list can cover the lab's required flags.
    if (consumer.required && !direct_match(*consumer.required, offered)) return false;
    std::vector<Op> operands;
    if (consumer.required) {
        const Op& r = *consumer.required;
        // A bare has condition counts as its own single operand. Any other condition contributes
        // its direct operands, not nested ones.
        if (r.index() == Op::HAS) operands = {r};
        else if (r.index() == Op::OR) operands = std::get<Op::OR>(r);
        else if (r.index() == Op::AND) operands = std::get<Op::AND>(r);
        else operands = std::get<Op::EXCLUSIVE_OR>(r);
    }
    return std::ranges::all_of(provider.required, [&](const models::feature::RequirementFlag& flag) {
        return std::ranges::find(consumer.optional, flag) != consumer.optional.end() ||
               std::ranges::any_of(operands, [&](const Op& op) { return direct_match(op, {&flag}); });
    });
}

TEST(ConsumerRequirements, CompatibilityAgreesWithTheRulesReadDirectly) {
    // Random conditions and lists over a few flags that share names and details: equal and unequal
    // properties, a supported flag named like a dataset, unknown details.
    std::vector<models::feature::RequirementFlag> alphabet;
    // The flags are read from their JSON form, so they compare exactly as parsed flags do.
    for (char c : std::string_view("ABPQSU")) {
        auto read = json::from_text<models::feature::RequirementFlag>(flag(c));
        ASSERT_TRUE(read) << read.error().message;
        alphabet.push_back(*read);
    }
    // A fixed seed keeps the 20,000 cases the same on every run, so a failure can be reproduced.
    std::mt19937 random(45);
    // Returns a number in [0, below) by taking the generator's output modulo below.
    const auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    // A list of 0 to most flags drawn with repetition, so duplicates occur.
    const auto flags = [&](int most) {
        std::vector<models::feature::RequirementFlag> out(static_cast<std::size_t>(pick(most + 1)));
        for (auto& f : out) f = alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))];
        return out;
    };
    std::function<models::feature::RequirementOp(int)> condition = [&](int depth) {
        // At depth 0 the result is always a has. Otherwise kinds 3 and 4 both give has, so has
        // comes two times in five and or, and, exclusiveOr one time in five each. Each of these
        // gets 0 to 4 operands one level shallower.
        const int kind = depth == 0 ? 3 : pick(5);
        if (kind >= 3) return models::feature::RequirementOp::has(alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))]);
        std::vector<models::feature::RequirementOp> operands(static_cast<std::size_t>(pick(5)));
        for (auto& operand : operands) operand = condition(depth - 1);
        if (kind == 0) return models::feature::RequirementOp::any_of(std::move(operands));
        if (kind == 1) return models::feature::RequirementOp::all_of(std::move(operands));
        return models::feature::RequirementOp::exactly_one_of(std::move(operands));
    };
    int compatible = 0;
    for (int i = 0; i < 20'000; ++i) {
        ConsumerRequirements consumer{flags(2), std::nullopt};
        // One consumer in eight has no condition; the others get a tree of depth 0 to 3.
        if (pick(8) > 0) consumer.required = condition(pick(4));
        const Requirements provider{flags(4), flags(3)};
        const bool expected = direct_compatible(consumer, provider);
        compatible += expected;
        // Stops at the first disagreement and prints both sides as JSON.
        ASSERT_EQ(consumer.is_compatible_with(provider), expected)
            << json::to_text(consumer) << " with " << json::to_text(provider);
    }
    // Both answers are common.
    EXPECT_GT(compatible, 2'000);
    // The bounds are a tenth and nine tenths of the 20,000 runs.
    EXPECT_LT(compatible, 18'000);
}

TEST(ConsumerRequirements, JsonRoundTripAndForms) {
    // The text is in the writer's own form, with an empty exclusiveOr and a one-operand or, so
    // writing what was read must reproduce it byte for byte.
    const std::string text = R"({"optional":[],"required":)" +
                             op("and", {has('A'), op("exclusiveOr", {}), op("or", {has('P')})}) + "}";
    auto read = json::from_text<ConsumerRequirements>(text);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(json::to_text(*read), text);
    // A missing required field, an explicit null and the two-element array form all read as no
    // condition. Each is written back in the object form with required null.
    for (const char* empty : {R"({"optional":[]})", R"({"optional":[],"required":null})", R"([[],null])"}) {
        auto r = json::from_text<ConsumerRequirements>(empty);
        ASSERT_TRUE(r) << empty;
        EXPECT_EQ(json::to_text(*r), R"({"optional":[],"required":null})");
    }
}

TEST(ConsumerRequirements, ReadingErrors) {
    // Each message is checked only as a prefix. The array form needs exactly two elements, the
    // condition must be an object naming one of the four kinds, and optional may not be null.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"required":null})", "missing field `optional`"},
        {R"({"optional":[],"optional":[]})", "duplicate field `optional`"},
        {R"([[]])", "invalid length 1, expected struct ConsumerRequirements with 2 elements"},
        {R"({"optional":[],"required":{"nor":[]}})",
         "unknown variant `nor`, expected one of `or`, `and`, `exclusiveOr`, `has`"},
        {R"({"optional":[],"required":"and"})", "invalid type: unit variant, expected newtype variant"},
        {R"({"optional":null})", "invalid type: null, expected a sequence"},
    };
    for (const auto& [text, message] : cases) {
        auto r = json::from_text<ConsumerRequirements>(text);
        ASSERT_FALSE(r) << text;
        EXPECT_TRUE(r.error().message.starts_with(message)) << text << " gave " << r.error().message;
    }
    // Nesting is bounded by the reader's limit: two levels per condition.
    std::string deep = R"({"optional":[],"required":)";
    // Each level opens an object and an array, so 70 conditions nest more than 140 levels. The
    // reader is expected to stop at its depth limit while still descending.
    for (int i = 0; i < 70; ++i) deep += R"({"and":[)";
    deep += std::string(70, ']');
    auto too_deep = json::from_text<ConsumerRequirements>(deep);
    ASSERT_FALSE(too_deep);
    EXPECT_TRUE(too_deep.error().message.starts_with("recursion limit exceeded")) << too_deep.error().message;
}

}  // namespace
