// Tables keyed by texts that a room's author chooses keep their cost whatever the texts: texts
// chosen so that the standard library's fixed string hash puts them together (in one probe run of
// a HashSlots table, in one bucket of an unordered container) spread out under text_hash as any
// texts do. Under the standard hash, every insertion and lookup walks all the texts before it.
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

}  // namespace
