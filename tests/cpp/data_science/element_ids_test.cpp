/*
 * Tests the node model's element id checks. A list of configuration elements is paired with
 * ElementOrigins, which marks the element index at which each node's or participant's elements
 * begin. check_element_ids, record_elements and check_added_element_ids must refuse one id used
 * for different content and let equal repeats through. Recording files the elements in
 * KnownElements under a commit position. The tests expect later checks against a base position to
 * count only entries filed at or before it, with the earlier element rebuilt through a callback
 * for comparison. The last test drives ElementIdTable directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vob/data_science/node_model/element_ids.hpp"

namespace {

namespace nm = vob::data_science::node_model;
namespace dr = vob::proto::data_room;

// Both the element id and the node name are id. Two leaves with the same id but a different
// required flag are different content to the checks below.
dr::ConfigurationElement leaf(std::string id, bool required = true) {
    return {id, dr::ComputeNode{.node_name = id, .node = dr::ComputeNodeLeaf{.is_required = required}}};
}

// The elements of node "p" (two), then of node "q" (one).
struct Built {
    std::vector<dr::ConfigurationElement> elements;
    nm::ElementOrigins origins;
};

// p's elements start at index 0 under node p and q's at p.size() under node q. With two elements
// in p, q's first element sits at index 2, and errors name it as node q.
Built built(std::vector<dr::ConfigurationElement> p, std::vector<dr::ConfigurationElement> q) {
    Built out;
    out.origins.begin(0, nm::ElementSource::Node, "p");
    out.elements = std::move(p);
    out.origins.begin(out.elements.size(), nm::ElementSource::Node, "q");
    for (auto& element : q) out.elements.push_back(std::move(element));
    return out;
}

TEST(ElementIds, DifferentElementsUnderOneIdAreRefusedEqualOnesPass) {
    struct Case {
        const char* name;
        Built list;
        std::string error;  // empty: accepted
    };
    // In "equal repeat", x appears under both nodes with identical content and passes. "within one
    // node" shows that the check also applies among one node's own elements.
    const std::vector<Case> cases = {
        {"distinct ids", built({leaf("p_a"), leaf("p_b")}, {leaf("q")}), ""},
        {"equal repeat", built({leaf("x"), leaf("p_b")}, {leaf("x")}), ""},
        {"different content", built({leaf("p_a"), leaf("p_b")}, {leaf("p_b", false)}),
         "Element id 'p_b' of node 'q' is already used by an element of node 'p'"},
        {"within one node", built({leaf("p_a"), leaf("p_a", false)}, {}),
         "Element id 'p_a' of node 'p' is already used by an element of node 'p'"},
    };
    for (const auto& c : cases) {
        const auto result = nm::check_element_ids(c.list.elements, c.list.origins);
        // An empty expected message stands for success, so the success and failure outcomes are
        // compared through one string.
        EXPECT_EQ(result ? std::string() : result.error().message, c.error) << c.name;
        // Recording a list checks it the same way.
        nm::KnownElements known;
        // The last argument is the commit position the recorded entries are filed under; here the
        // list is the room itself, at 0.
        const auto recorded = nm::record_elements(known, c.list.elements, c.list.origins, 0);
        EXPECT_EQ(recorded ? std::string() : recorded.error().message, c.error) << c.name;
    }
}

TEST(ElementIds, AddedElementsAreCheckedAgainstTheStateTheyBuildOn) {
    nm::KnownElements known;
    const Built room = built({leaf("p_a")}, {leaf("q")});
    // The room is filed at position 0, and node r's commit and participant u's elements at
    // position 1.
    ASSERT_TRUE(nm::record_elements(known, room.elements, room.origins, 0));
    nm::ElementOrigins later_origins;
    later_origins.begin(0, nm::ElementSource::Node, "r");
    const std::vector<dr::ConfigurationElement> later{leaf("r_x")};
    ASSERT_TRUE(nm::record_elements(known, later, later_origins, 1));
    nm::ElementOrigins participant;
    participant.begin(0, nm::ElementSource::Participant, "u");
    ASSERT_TRUE(nm::record_elements(known, {leaf("participant_u")}, participant, 1));

    struct Case {
        const char* name;
        dr::ConfigurationElement added;
        std::size_t base;
        std::string error;
    };
    // r_x, filed at position 1, is ignored for base 0, so different content passes, while base 1
    // refuses it. A participant's element is refused even with identical content.
    const std::vector<Case> cases = {
        {"new id", leaf("s"), 1, ""},
        {"equal to the room's", leaf("q"), 0, ""},
        {"different from the room's", leaf("p_a", false), 0,
         "Element id 'p_a' of node 's' is already used by an element of node 'p'"},
        {"taken by a commit after the base", leaf("r_x", false), 0, ""},
        {"taken by a commit up to the base", leaf("r_x", false), 1,
         "Element id 'r_x' of node 's' is already used by an element of node 'r'"},
        {"a participant's element is never equal", leaf("participant_u"), 1,
         "Element id 'participant_u' of node 's' is already used by an element of participant 'u'"},
        {"shared validation node", leaf("__validation_script"), 1, ""},
    };
    // This entry is put straight into by_id at position 0, and the rebuild below finds no element
    // of that id. An added leaf of that id is still expected to pass.
    known.by_id.emplace("__validation_script", nm::KnownElement{0, 0});
    nm::ElementOrigins origins;
    origins.begin(0, nm::ElementSource::Node, "s");
    // The room's and the commits' elements, built again from their node by id.
    const nm::RebuildElement rebuild = [&](const nm::ElementOrigin& origin, std::size_t,
                                           const std::string& id) -> std::optional<dr::ConfigurationElement> {
        // Origin r is looked up only in the later commit's list, and every other origin only in
        // the room's elements; the first element with the id is returned.
        for (const auto* list : {&room.elements, &later}) {
            for (const auto& element : *list) {
                if (element.id == id && (origin.name == "r") == (list == &later)) return element;
            }
        }
        return std::nullopt;
    };
    for (const auto& c : cases) {
        const auto result = nm::check_added_element_ids({c.added}, origins, known, c.base, rebuild);
        EXPECT_EQ(result ? std::string() : result.error().message, c.error) << c.name;
    }
}

TEST(ElementIds, TheIdTableFindsEveryIdAcrossGrowthAndComparesAsASet) {
    // Enough ids to grow the table several times, some of them prefixes of others (the ids share
    // one text) and one empty.
    std::vector<std::string> ids{""};
    // There are 301 ids, with the empty one at index 0, so the id made from i lands at index i +
    // 1. Each i not divisible by 3 gains "_validation": i = 7 gives "node_7_validation" at index
    // 8.
    for (int i = 0; i < 300; ++i) ids.push_back("node_" + std::to_string(i) + (i % 3 ? "_validation" : ""));
    nm::ElementIdTable table;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto [element, added] = table.try_emplace(ids[i], nm::KnownElement{0, 0, static_cast<std::uint32_t>(i)});
        ASSERT_TRUE(added) << ids[i];
        EXPECT_EQ(element->index, i);
    }
    // A repeated id keeps its first element.
    const auto [kept, added] = table.try_emplace("node_7_validation", nm::KnownElement{1, 1, 999});
    EXPECT_FALSE(added);
    // 7 + 1 is the index of "node_7_validation", shifted by the empty id at index 0. The 999
    // offered here is dropped.
    EXPECT_EQ(kept->index, 7u + 1);
    EXPECT_EQ(table.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const nm::KnownElement* found = table.find(ids[i]);
        ASSERT_NE(found, nullptr) << ids[i];
        EXPECT_EQ(found->index, i) << ids[i];
    }
    // These are prefixes of stored ids, a number past the last i of 299, and "node_0_validation",
    // which never exists because 0 % 3 is 0.
    for (const char* unknown : {"node_", "node_1_", "node_300", "node_0_validation", "x"}) {
        EXPECT_EQ(table.find(unknown), nullptr) << unknown;
    }

    // Equal: the same ids with the same elements, whatever the order they were recorded in.
    nm::ElementIdTable reversed;
    reversed.reserve(ids.size());
    for (std::size_t i = ids.size(); i-- > 0;) reversed.emplace(ids[i], nm::KnownElement{0, 0, static_cast<std::uint32_t>(i)});
    // Equality holds despite reversed insertion order and the reserve call.
    EXPECT_EQ(table, reversed);
    nm::ElementIdTable other = reversed;
    other.emplace("one more", {});
    EXPECT_NE(table, other);
    nm::ElementIdTable changed;
    // Only the second field of the element at index 5 differs, and that alone makes the tables
    // unequal.
    for (std::size_t i = 0; i < ids.size(); ++i) changed.emplace(ids[i], nm::KnownElement{0, i == 5 ? 1u : 0u, static_cast<std::uint32_t>(i)});
    EXPECT_NE(table, changed);
}

}  // namespace
