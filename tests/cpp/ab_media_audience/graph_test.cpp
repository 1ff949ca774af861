// The dependency graph and the parameter payloads over small lists, every error text, cycles,
// and lists large enough that a walk without memory would overflow the stack or never end.
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "vob/ab_media/audience/graph.hpp"
#include "vob/ab_media/audience/payloads.hpp"

namespace {

namespace au = vob::ab_media::audience;
namespace json = vob::json;

using Ids = std::vector<std::string>;

// Every advertiser built here has the audience type "type" and neither a size nor mutable data;
// the JSON expected in WrittenWithoutMutableParts spells out exactly these values.
au::Audience adv(std::string id) { return au::AdvertiserAudience{std::move(id), "type", std::nullopt, std::nullopt}; }
// Lookalike audiences built here always get reach 10 and no exclude_seed_audience or mutable data.
// Only the id and the seed id, written as source_ref, vary between cases.
au::Audience lal(std::string id, std::string seed) {
    return au::LookalikeAudience{std::move(id), std::move(seed), 10, std::nullopt, std::nullopt};
}
// Builds a rule-based audience on source and adds one Union combinator without filters for each id
// in combined. When combined is empty, combine stays nullopt rather than an empty list, so
// rule("R", "L") is written with "combine":null.
au::Audience rule(std::string id, std::string source, std::initializer_list<std::string> combined = {}) {
    au::RuleBasedAudience r{std::move(id), std::move(source), std::nullopt, std::nullopt, std::nullopt};
    if (combined.size() > 0) {
        r.combine.emplace();
        for (const auto& c : combined) r.combine->push_back({au::CombineOperator::Union, c, std::nullopt});
    }
    return r;
}

using List = std::vector<au::Audience>;

// "ids" or "error: message".
std::string dependencies(const List& list, const std::string& target, const Ids& stop = {}) {
    // The stop ids go straight to the library. The cases show that a stopped audience is neither
    // listed nor descended into.
    auto r = au::get_audience_dependencies(target, list, stop);
    if (!r) return "error: " + r.error().display();
    std::string out;
    // Joins the ids with single spaces, so {"L", "S", "A"} becomes "L S A". An empty result is "",
    // which cannot be confused with a failure because every failure starts with "error: ".
    for (const auto& id : *r) out += (out.empty() ? "" : " ") + id;
    return out;
}

std::string depends_on_lookalike(const List& list, const std::string& target) {
    // Maps the boolean to the text "true" or "false", so results and error messages compare in one
    // string column.
    auto r = au::does_audience_depend_on_lookalike_audience(target, list);
    if (!r) return "error: " + r.error().display();
    return *r ? "true" : "false";
}

// "{r; a b} {r; c}" with "-" for no lal payload, or "error: message".
std::string payloads(const List& list, const std::string& target) {
    auto r = au::get_parameter_payloads(target, list);
    if (!r) return "error: " + r.error().display();
    // Renders a payload as its target_ref, a semicolon, then each audience id preceded by a space.
    // An advertiser A alone gives "{A; A}".
    const auto show = [](const au::RequestedAudiencePayload& p) {
        std::string s = "{" + p.target_ref + ";";
        for (const auto& a : p.audiences) s += " " + a.id();
        return s + "}";
    };
    // The generate part is always present. The lal part is optional and is shown as "-" when
    // get_parameter_payloads returns none.
    return show(r->generate) + " " + (r->lal ? show(*r->lal) : "-");
}

// Each expected string lists dependencies in the order of the input list, excludes the target
// itself and names each id at most once. The implicit root ALL_PUBLISHER_USERS yields no
// dependencies even when no audience has that id.
TEST(AudienceGraph, Dependencies) {
    struct Case {
        const char* name;
        List list;
        std::string target;
        Ids stop;
        std::string expected;
    };
    const Case cases[] = {
        {"implicit root target", {adv("A")}, "ALL_PUBLISHER_USERS", {}, ""},
        {"implicit root, empty list", {}, "ALL_PUBLISHER_USERS", {}, ""},
        {"empty list", {}, "T", {}, "error: Audience with id 'T' not found"},
        {"advertiser alone", {adv("A"), adv("B")}, "A", {}, ""},
        {"lookalike of the root", {lal("L", "ALL_PUBLISHER_USERS")}, "L", {}, ""},
        {"chain and combinator", {rule("R", "L", {"A"}), lal("L", "S"), adv("S"), adv("A")}, "R", {}, "L S A"},
        {"list order, not walk order", {adv("A"), adv("S"), lal("L", "S"), rule("R", "L", {"A"})}, "R", {}, "A S L"},
        {"same audience twice", {rule("R", "A", {"A", "L"}), lal("L", "A"), adv("A")}, "R", {}, "L A"},
        {"target stopped", {rule("R", "A"), adv("A")}, "R", {"R"}, ""},
        {"stopped in one path only", {rule("R", "L", {"A"}), lal("L", "A"), adv("A")}, "R", {"L"}, "A"},
        {"stopped everywhere", {rule("R", "L"), lal("L", "A"), adv("A")}, "R", {"L"}, ""},
        {"later audience of an id counts", {lal("X", "A"), adv("A"), adv("X")}, "X", {}, ""},
        {"implicit root as an audience is never looked into", {rule("R", "ALL_PUBLISHER_USERS"), rule("ALL_PUBLISHER_USERS", "A"), adv("A")}, "R", {}, ""},
        // Every reference below a top-level audience must resolve, whatever the target.
        {"missing reference elsewhere", {adv("A"), rule("R", "A", {"Z"})}, "A", {}, "error: Audience with id 'Z' not found"},
        {"missing reference before missing target", {rule("R", "Q")}, "T", {}, "error: Audience with id 'Q' not found"},
        {"missing target", {adv("A")}, "T", {}, "error: Audience with id 'T' not found"},
        // A combinator does not make an audience non-top-level: the walk from R reaches B's
        // missing reference.
        {"combinator target still checked", {rule("R", "ALL_PUBLISHER_USERS", {"B"}), rule("B", "ALL_PUBLISHER_USERS", {"Y"})}, "R", {},
         "error: Audience with id 'Y' not found"},
        // Below no top-level audience (T is named as a source_ref by an audience that a later
        // one of the same id replaced): found by the visit of the target.
        {"missing reference below the target", {lal("X", "T"), adv("X"), rule("T", "A"), rule("A", "ALL_PUBLISHER_USERS", {"Z"})}, "T", {},
         "error: Audience with id 'Z' not found"},
        // The target reached again through its own dependencies.
        {"back to the target", {rule("T", "A"), rule("A", "T")}, "T", {}, "error: Node with id 'T' cannot be referenced"},
        // A cycle that the prerequisite walk meets is a cycle error, even through the target.
        {"back to the target through a combinator", {rule("T", "A"), rule("A", "ALL_PUBLISHER_USERS", {"T"}), adv("X")}, "A", {},
         "error: Audience with id 'T' is part of a reference cycle"},
        // Other cycles: an error naming an audience on the cycle.
        {"cycle below the target", {rule("T", "A"), lal("A", "B"), rule("B", "A")}, "T", {},
         "error: Audience with id 'A' is part of a reference cycle"},
        {"self reference reachable from a top-level audience", {rule("R", "ALL_PUBLISHER_USERS", {"R"})}, "R", {},
         "error: Audience with id 'R' is part of a reference cycle"},
        {"cycle reached by the prerequisite walk, target elsewhere", {adv("X"), rule("R", "C"), rule("C", "D"), rule("D", "ALL_PUBLISHER_USERS", {"C"})}, "X", {},
         "error: Audience with id 'C' is part of a reference cycle"},
        {"missing reference met before a cycle", {rule("R", "Z", {"R"})}, "R", {}, "error: Audience with id 'Z' not found"},
    };
    // The case name is streamed into the failure message, so a failing row can be found among
    // many.
    for (const auto& c : cases) EXPECT_EQ(dependencies(c.list, c.target, c.stop), c.expected) << c.name;
}

// Unlike get_audience_dependencies, which returns nothing for the implicit root, this check
// reports ALL_PUBLISHER_USERS as not existing unless the list holds an audience with that id. A
// lookalike target counts as depending on a lookalike.
TEST(AudienceGraph, DependsOnLookalike) {
    struct Case {
        const char* name;
        List list;
        std::string target;
        std::string expected;
    };
    const Case cases[] = {
        {"lookalike target", {lal("L", "S"), adv("S")}, "L", "true"},
        {"lookalike of the root", {lal("L", "ALL_PUBLISHER_USERS")}, "L", "true"},
        {"rule-based on a lookalike", {rule("R", "L"), lal("L", "S"), adv("S")}, "R", "true"},
        {"lookalike only through a combinator", {rule("R", "A", {"L"}), adv("A"), lal("L", "A")}, "R", "true"},
        {"advertiser target", {adv("A"), lal("L", "A")}, "A", "false"},
        {"rule-based without lookalike", {rule("R", "A", {"B"}), adv("A"), adv("B")}, "R", "false"},
        {"lookalike elsewhere in the list", {rule("R", "A"), adv("A"), lal("L", "A")}, "R", "false"},
        {"implicit root without audience", {adv("A")}, "ALL_PUBLISHER_USERS",
         "error: Audience with id 'ALL_PUBLISHER_USERS' does not exist"},
        {"implicit root given as a lookalike audience", {lal("ALL_PUBLISHER_USERS", "ALL_PUBLISHER_USERS")}, "ALL_PUBLISHER_USERS", "true"},
        {"missing target", {adv("A")}, "T", "error: Audience with id 'T' not found"},
        {"cycle", {rule("T", "A"), rule("A", "T")}, "T", "error: Node with id 'T' cannot be referenced"},
    };
    for (const auto& c : cases) EXPECT_EQ(depends_on_lookalike(c.list, c.target), c.expected) << c.name;
}

// generate carries the seed of the chosen lookalike and all it needs, with the seed as target_ref;
// lal carries the target's other dependencies plus the target. Tracing "seed chain stays in
// generate": R rests on L, L's seed is Q and Q rests on the root, so generate is {Q; Q} and lal is
// {R; L R}. A seed reached another way too, as S is, appears in both parts. Ids are sorted by byte
// value, so "A" and "B1" come before "_", and "_" before "a".
TEST(AudiencePayloads, Splits) {
    struct Case {
        const char* name;
        List list;
        std::string target;
        std::string expected;
    };
    const Case cases[] = {
        {"advertiser", {adv("A"), adv("B")}, "A", "{A; A} -"},
        {"rule-based on the root", {rule("R", "ALL_PUBLISHER_USERS", {"A"}), adv("A")}, "R", "{R; A R} -"},
        {"lookalike target", {lal("L", "S"), adv("S")}, "L", "{S; S} {L; L}"},
        {"seed chain stays in generate", {rule("R", "L"), lal("L", "Q"), rule("Q", "ALL_PUBLISHER_USERS")}, "R", "{Q; Q} {R; L R}"},
        {"seed also reached without the lookalike", {rule("R", "L", {"S"}), lal("L", "S"), adv("S")}, "R", "{S; S} {R; L R S}"},
        {"ids sorted by bytes", {rule("a", "ALL_PUBLISHER_USERS", {"a1", "B1", "A", "_"}), adv("a1"), adv("B1"), adv("A"), adv("_")}, "a",
         "{a; A B1 _ a a1} -"},
        // Two lookalike audiences: the first of the list is the split, on every call.
        {"first lookalike in list order", {rule("R", "L2", {"L1"}), lal("L1", "S1"), lal("L2", "S2"), adv("S1"), adv("S2")}, "R",
         "{S1; S1} {R; L1 L2 R S2}"},
        {"first lookalike in list order, other order", {rule("R", "L2", {"L1"}), lal("L2", "S2"), lal("L1", "S1"), adv("S1"), adv("S2")}, "R",
         "{S2; S2} {R; L1 L2 R S1}"},
        {"implicit root target", {adv("A")}, "ALL_PUBLISHER_USERS", "error: Audience with id 'ALL_PUBLISHER_USERS' not found"},
        {"lookalike of the root without audience", {rule("R", "L"), lal("L", "ALL_PUBLISHER_USERS")}, "R",
         "error: Audience with id 'ALL_PUBLISHER_USERS' not found"},
        {"missing target", {adv("A")}, "T", "error: Audience with id 'T' not found"},
        {"missing reference", {rule("R", "A", {"Z"}), adv("A")}, "R", "error: Audience with id 'Z' not found"},
        {"cycle", {rule("T", "A"), rule("A", "T")}, "T", "error: Node with id 'T' cannot be referenced"},
    };
    for (const auto& c : cases) EXPECT_EQ(payloads(c.list, c.target), c.expected) << c.name;
}

// All three audiences receive mutable data before the split. Even so, the written payload shows
// "mutable":null for each, and the input list must still equal its earlier copy afterwards.
TEST(AudiencePayloads, WrittenWithoutMutableParts) {
    List list = {rule("R", "L"), lal("L", "S"), adv("S")};
    for (auto& a : list) {
        std::visit([](auto& x) { x.mutable_data = au::MutableAudienceData{"n", au::Status::Published, "t"}; },
                   static_cast<au::Audience::variant&>(a));
    }
    // This snapshot is compared at the end to show that get_parameter_payloads leaves its input
    // unchanged.
    const List before = list;
    auto r = au::get_parameter_payloads("R", list);
    ASSERT_TRUE(r.has_value()) << r.error().display();
    // Members appear in a fixed order with unset optionals written as null, and generate comes
    // before lal.
    EXPECT_EQ(au::write_parameter_payloads(*r),
              R"({"generate":{"target_ref":"S","audiences":[{"kind":"advertiser","id":"S","audience_type":"type","audience_size":null,"mutable":null}]},)"
              R"("lal":{"target_ref":"R","audiences":[{"kind":"lookalike","id":"L","source_ref":"S","reach":10,"exclude_seed_audience":null,"mutable":null},)"
              R"({"kind":"rulebased","id":"R","source_ref":"L","filters":null,"combine":null,"mutable":null}]}})");
    EXPECT_EQ(list, before);
    // S depends on no lookalike, so its lal part is written as null rather than left out.
    auto plain = au::get_parameter_payloads("S", list);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(au::write_parameter_payloads(*plain),
              R"({"generate":{"target_ref":"S","audiences":[{"kind":"advertiser","id":"S","audience_type":"type","audience_size":null,"mutable":null}]},"lal":null})");
}

// The time bound of the scale tests: a quadratic walk of these graphs takes many minutes, a linear
// one a fraction of a second (a few seconds under the sanitizers on a loaded machine).
constexpr double bound_seconds = 30.0;

// Uses steady_clock, which never goes backwards, and returns the elapsed time as fractional
// seconds.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A chain A0 <- A1 <- ... <- A99999, each rule-based on the one before: no recursion, so no
// stack overflow, and linear time.
TEST(AudienceGraphScale, LongChain) {
    // With n = 100000, the target A99999 depends on all 99999 audiences before it.
    constexpr int n = 100000;
    List list;
    list.reserve(n);
    list.push_back(adv("A0"));
    for (int i = 1; i < n; ++i) list.push_back(rule("A" + std::to_string(i), "A" + std::to_string(i - 1)));
    // The clock starts after the list is built, so only the library calls are timed, including the
    // cycle check further down.
    const auto start = std::chrono::steady_clock::now();
    auto deps = au::get_audience_dependencies("A" + std::to_string(n - 1), list, {});
    ASSERT_TRUE(deps.has_value());
    // The size is n - 1 because the target is not its own dependency. A0 comes first because the
    // output follows list order.
    EXPECT_EQ(deps->size(), static_cast<std::size_t>(n - 1));
    EXPECT_EQ(deps->front(), "A0");
    auto payload = au::get_parameter_payloads("A" + std::to_string(n - 1), list);
    ASSERT_TRUE(payload.has_value());
    // There is no lookalike anywhere, so generate holds all n audiences, the target included.
    EXPECT_EQ(payload->generate.audiences.size(), static_cast<std::size_t>(n));
    // Closing the chain into a loop below a new top-level audience is a cycle error.
    list[0] = rule("A0", "A" + std::to_string(n - 1));
    list.push_back(rule("TOP", "A5"));
    EXPECT_EQ(dependencies(list, "TOP"), "error: Audience with id 'A5' is part of a reference cycle");
    EXPECT_LT(seconds_since(start), bound_seconds);
}

// 60 levels of two audiences each, both referring to both audiences of the level below: 2^60
// paths from the top, a few hundred nodes.
TEST(AudienceGraphScale, Diamond) {
    constexpr int levels = 60;
    // For example, name(3, 'a') gives "a3".
    const auto name = [](int level, char side) { return std::string(1, side) + std::to_string(level); };
    // Level 0 holds the two advertisers. Every higher audience takes a as source and b as its one
    // combinator, which doubles the number of paths at each level.
    List list = {adv(name(0, 'a')), adv(name(0, 'b'))};
    for (int l = 1; l < levels; ++l) {
        for (const char side : {'a', 'b'}) list.push_back(rule(name(l, side), name(l - 1, 'a'), {name(l - 1, 'b')}));
    }
    // top rests on level 59. L is a lookalike seeded by b59 that nothing refers to, so L is absent
    // from top's dependencies.
    list.push_back(rule("top", name(levels - 1, 'a'), {name(levels - 1, 'b')}));
    list.push_back(lal("L", name(levels - 1, 'b')));
    const auto start = std::chrono::steady_clock::now();
    auto deps = au::get_audience_dependencies("top", list, {});
    ASSERT_TRUE(deps.has_value());
    // Levels 0 to 59 hold 120 audiences. top is excluded and L is unreachable, which gives 2 *
    // levels.
    EXPECT_EQ(deps->size(), static_cast<std::size_t>(2 * levels));
    EXPECT_EQ(depends_on_lookalike(list, "top"), "false");
    EXPECT_EQ(depends_on_lookalike(list, "L"), "true");
    auto payload = au::get_parameter_payloads("L", list);
    ASSERT_TRUE(payload.has_value());
    // The seed b59 needs both audiences of levels 0 to 58, 118 in all, plus itself: 119, or 2 *
    // levels - 1. a59 is not among them.
    EXPECT_EQ(payload->generate.audiences.size(), static_cast<std::size_t>(2 * levels - 1));
    EXPECT_LT(seconds_since(start), bound_seconds);
}

}  // namespace
