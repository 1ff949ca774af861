// The compatibility of a data lab's provided requirements with a lookalike-media room's
// requirements: the room accepts every flag the data lab requires (test A) and the data lab
// offers every flag the room requires (test B).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "vob/data_lab/compatibility.hpp"

namespace {

using namespace vob;
using models::feature::KnownOrUnknownRequirementFlagValue;
using models::feature::RequirementFlag;
using models::feature::RequirementFlagValue;
using models::feature::Requirements;

RequirementFlag dataset(std::string name) {
    return {std::move(name), KnownOrUnknownRequirementFlagValue::known(RequirementFlagValue::dataset())};
}
RequirementFlag supported(std::string name) {
    return {std::move(name), KnownOrUnknownRequirementFlagValue::known(RequirementFlagValue::supported())};
}
RequirementFlag property(std::string name, std::string value) {
    return {std::move(name), KnownOrUnknownRequirementFlagValue::known(RequirementFlagValue::property(std::move(value)))};
}
RequirementFlag unknown(std::string name) { return {std::move(name), KnownOrUnknownRequirementFlagValue::unknown()}; }

// The fixed requirements of lookalike rooms of versions 0 to 2 with STRING, unhashed matching ids.
Requirements old_lookalike_room() {
    return {{dataset("DEMOGRAPHICS_DATA"), dataset("EMBEDDINGS_DATA")},
            {dataset("MATCHING_DATA"), dataset("SEGMENTS_DATA"), property("MATCHING_DATA_USER_ID_FORMAT", "STRING"),
             property("MATCHING_DATA_USER_ID_HASHING_ALGORITHM", "UNHASHED")}};
}

// What a version-0 data lab with segments and STRING, unhashed matching ids provides.
Requirements version0_data_lab(std::vector<RequirementFlag> extra_optional = {}) {
    Requirements r{{dataset("MATCHING_DATA"), dataset("SEGMENTS_DATA")}, {}};
    r.optional.insert(r.optional.end(), extra_optional.begin(), extra_optional.end());
    r.optional.push_back(property("MATCHING_DATA_USER_ID_FORMAT", "STRING"));
    r.optional.push_back(property("MATCHING_DATA_USER_ID_HASHING_ALGORITHM", "UNHASHED"));
    return r;
}

TEST(LookalikeCompatibility, ProvidedAgainstRoomRequirements) {
    struct Case {
        const char* what;
        Requirements data_lab;
        Requirements room;
        bool compatible;
    };
    const Case cases[] = {
        {"both sides empty", {}, {}, true},
        {"room's optional flags not provided do not matter", {}, {{dataset("EMBEDDINGS_DATA")}, {}}, true},
        {"data lab's optional flags the room does not name do not matter", {{dataset("X")}, {}}, {}, true},
        {"a required dataset offered only optionally", {{dataset("SEGMENTS_DATA")}, {}}, {{}, {dataset("SEGMENTS_DATA")}},
         true},
        {"a required dataset offered as required", {{}, {dataset("SEGMENTS_DATA")}}, {{dataset("SEGMENTS_DATA")}, {dataset("SEGMENTS_DATA")}},
         true},
        {"B: a required dataset not offered", {{dataset("MATCHING_DATA")}, {}}, {{}, {dataset("SEGMENTS_DATA")}}, false},
        {"B: SUPPORTED does not stand for DATASET", {{supported("SEGMENTS_DATA")}, {}}, {{}, {dataset("SEGMENTS_DATA")}},
         false},
        {"B: properties compare case-sensitively", {{property("P", "string")}, {}}, {{}, {property("P", "STRING")}}, false},
        {"B: equal properties", {{property("P", "STRING")}, {}}, {{}, {property("P", "STRING")}}, true},
        {"A: data lab's requirement named in the room's optional list", {{}, {supported("MULTIPLE_MATCHING_ID")}},
         {{supported("MULTIPLE_MATCHING_ID")}, {}}, true},
        {"A: data lab's requirement named in the room's required list", {{}, {supported("MULTIPLE_MATCHING_ID")}},
         {{}, {supported("MULTIPLE_MATCHING_ID")}}, true},
        {"A: data lab's requirement the room does not name", {{}, {supported("MULTIPLE_MATCHING_ID")}}, {}, false},
        {"A: an unknown requirement is named by nothing", {{}, {unknown("X")}}, {{unknown("X")}, {unknown("X")}}, false},
        {"B: an unknown room requirement is met by nothing", {{unknown("X")}, {unknown("X")}}, {{}, {unknown("X")}}, false},
        {"version 0 data lab with an old lookalike room", version0_data_lab(), old_lookalike_room(), true},
        {"version 0 data lab with demographics and embeddings",
         version0_data_lab({dataset("DEMOGRAPHICS_DATA"), dataset("EMBEDDINGS_DATA")}), old_lookalike_room(), true},
        {"a later data lab requires MULTIPLE_MATCHING_ID, which old rooms do not name",
         [] {
             Requirements r = version0_data_lab();
             r.required.push_back(supported("MULTIPLE_MATCHING_ID"));
             return r;
         }(),
         old_lookalike_room(), false},
        {"hashed matching ids against a room that wants them unhashed",
         {{dataset("MATCHING_DATA"), dataset("SEGMENTS_DATA"), property("MATCHING_DATA_USER_ID_FORMAT", "STRING"),
           property("MATCHING_DATA_USER_ID_HASHING_ALGORITHM", "SHA256_HEX")},
          {}},
         old_lookalike_room(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(data_lab::is_compatible_with_lookalike_requirements(c.data_lab, c.room), c.compatible)
            << c.what;
        // The order of the flags does not matter.
        Requirements reversed_lab = c.data_lab, reversed_room = c.room;
        for (auto* list : {&reversed_lab.optional, &reversed_lab.required, &reversed_room.optional, &reversed_room.required}) {
            std::reverse(list->begin(), list->end());
        }
        EXPECT_EQ(data_lab::is_compatible_with_lookalike_requirements(reversed_lab, reversed_room), c.compatible)
            << c.what << " (reversed)";
    }
}

// Each side's flags are looked up, not scanned for every flag of the other side: with 60,000
// flags of each kind a side, a scan per flag takes about a minute (some 10^10 comparisons), while
// the lookups take about a second even in a sanitizer build. The bound only has to lie far above
// the latter.
TEST(Compatibility, LargeSidesAreCheckedQuickly) {
    constexpr int n = 60'000;
    Requirements lab;
    std::vector<models::feature::RequirementOp> operands;
    for (int i = 0; i < n; ++i) {
        lab.required.push_back(supported("F" + std::to_string(i)));
        lab.optional.push_back(dataset("D" + std::to_string(i)));
    }
    // The room names the lab's flags in the other order.
    Requirements room{{lab.required.rbegin(), lab.required.rend()}, {lab.optional.rbegin(), lab.optional.rend()}};
    for (int i = n - 1; i >= 0; --i) {
        operands.push_back(models::feature::RequirementOp::has(lab.optional[i]));
        operands.push_back(models::feature::RequirementOp::has(lab.required[i]));
    }
    // The condition needs every flag the lab offers, and its operands cover the lab's requirements.
    const models::feature::ConsumerRequirements consumer{{}, models::feature::RequirementOp::all_of(std::move(operands))};

    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(data_lab::is_compatible_with_lookalike_requirements(lab, room));
    EXPECT_TRUE(data_lab::is_compatible_with_consumer_requirements(lab, consumer));
    room.required.push_back(dataset("D" + std::to_string(n)));
    EXPECT_FALSE(data_lab::is_compatible_with_lookalike_requirements(lab, room));
    lab.required.push_back(supported("F" + std::to_string(n)));
    EXPECT_FALSE(data_lab::is_compatible_with_consumer_requirements(lab, consumer));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

}  // namespace
