// Tables keyed by texts that a room's author chooses keep their cost whatever the texts: texts
// chosen so that the standard library's fixed string hash puts them together (in one probe run of
// a HashSlots table, in one bucket of an unordered container) spread out under text_hash as any
// texts do. Under the standard hash, every insertion and lookup walks all the texts before it.
// Texts repeated, which share one hash under any hash, cost what distinct texts cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vob/base/hash_slots.hpp"
#include "vob/base/text_hash.hpp"
#include "vob/validation/nodes.hpp"

namespace {

// The first `count` texts "n0", "n1", ... that `chosen` takes.
template <class Chosen>
std::vector<std::string> chosen_texts(std::size_t count, Chosen chosen) {
    std::vector<std::string> texts;
    char text[24] = {'n'};
    for (std::size_t i = 0; texts.size() < count; ++i) {
        const std::string_view candidate(text, std::to_chars(text + 1, std::end(text), i).ptr);
        if (chosen(candidate)) texts.emplace_back(candidate);
    }
    return texts;
}

TEST(HashFlooding, TextsInOneRunUnderTheStandardHashSpreadOverSlots) {
    // Texts whose standard hash has its low 20 bits below 1024 start their probes in the first
    // 1024 slots of every table of up to a million slots.
    const auto texts = chosen_texts(8192, [](std::string_view text) {
        return (std::hash<std::string_view>{}(text) & 0xFFFFF) < 1024;
    });
    vob::base::HashSlots slots;
    std::vector<std::size_t> hashes;
    std::size_t compared = 0;  // entries the probes pass or stop at
    for (const std::string& text : texts) {
        slots.reserve(hashes.size() + 1, hashes.size(), [&](std::size_t entry) { return hashes[entry]; });
        const std::size_t hash = vob::base::text_hash(text);
        slots.place(slots.probe(hash, [&](std::size_t) { return ++compared, false; }), hashes.size());
        hashes.push_back(hash);
    }
    for (std::size_t entry = 0; entry < hashes.size(); ++entry) {
        const std::size_t slot = slots.probe(hashes[entry], [&](std::size_t found) { return ++compared, found == entry; });
        ASSERT_TRUE(slots.holds(slot));
    }
    // A table at most half full: about three per text in all (the standard hash: 8192^2 / 2 in all).
    EXPECT_LT(compared, 8 * texts.size());
}

TEST(HashFlooding, TextsInOneBucketUnderTheStandardHashSpreadOverBuckets) {
    constexpr std::size_t count = 2000;
    std::unordered_map<std::string_view, std::size_t> standard;
    standard.reserve(count);
    const auto texts = chosen_texts(count, [&](std::string_view text) { return standard.bucket(text) == 0; });
    std::unordered_map<std::string_view, std::size_t, vob::base::TextHash> keyed;
    keyed.reserve(count);
    for (std::size_t i = 0; i < count; ++i) keyed.emplace(texts[i], i);
    std::size_t largest = 0;
    for (std::size_t bucket = 0; bucket < keyed.bucket_count(); ++bucket) largest = std::max(largest, keyed.bucket_size(bucket));
    // About one text per bucket: more than 16 in one has a chance below 10^-11.
    EXPECT_LE(largest, 16U);
}

// A table leaf listed again and again brings its dataset's nodes to the list each time, under the
// same ids: the list is indexed and looked up in at the cost of a list of as many distinct leaves.
// Each dataset appends its nodes, then looks up the nodes shared by every dataset, as the
// validation builders do. Were every position a table entry, the positions under one id would
// form one probe run that each copy walks to its end (about 3 * 3000^2 / 2 probes here).
TEST(HashFlooding, ElementsUnderOneIdRepeatedCostWhatDistinctOnesCost) {
    namespace validation = vob::validation;
    constexpr std::size_t datasets = 3000;
    const std::string_view shared[] = {"__validation_script", "__validation_check"};
    const struct {
        const char* label;
        bool repeated;
    } cases[] = {{"one leaf listed again", true}, {"distinct leaves", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        validation::Elements elements;
        for (const std::string_view id : shared) elements.push_back({.id = std::string(id)});
        validation::ElementIndex index;
        std::vector<std::size_t> under_first;  // the positions under the first dataset's validation node
        for (std::size_t dataset = 0; dataset < datasets; ++dataset) {
            const std::string leaf = "t" + std::to_string(c.repeated ? 0 : dataset);
            if (dataset == 0 || c.repeated) under_first.push_back(elements.size());
            for (const std::string_view suffix : {"_validation", "_validation_report", "_validation_check"}) {
                elements.push_back({.id = validation::node_id(leaf, suffix)});
            }
            const validation::ElementsUnder found(elements, shared, {&index});
            ASSERT_TRUE(found.contains(shared[0]) && found.contains(shared[1]));
        }
        // Every element under the first dataset's validation node, in list order.
        std::vector<std::size_t> positions;
        index.positions_of(elements, "t0_validation", positions);
        EXPECT_EQ(positions, under_first);
        // About two probes per element placed and per lookup, as for any texts.
        EXPECT_LT(index.probed(), 8 * (elements.size() + 2 * datasets));
    }
}

}  // namespace
