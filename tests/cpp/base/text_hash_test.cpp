#include "vob/base/text_hash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using vob::base::SipKey;
using vob::base::siphash13;

// SipHash-1-3 as CPython computes it for bytes objects: its key is zero under PYTHONHASHSEED=0,
// and 0xaed66ce184be2329, 0xebe9bbf1f1499052 under PYTHONHASHSEED=1. Texts of every length
// around a word's eight bytes, and bytes above 0x7F.
TEST(SipHash13, AgreesWithAnIndependentImplementation) {
    const SipKey zero{};
    const SipKey other{0xaed66ce184be2329, 0xebe9bbf1f1499052};
    const struct {
        SipKey key;
        std::string text;
        std::uint64_t hash;
    } cases[] = {
        {zero, "a", 0x407448d2b89b1813},
        {zero, "abcdefg", 0x6db12aae9070f506},
        {zero, "abcdefgh", 0x3f7b849c0b8e35ea},
        {zero, "abcdefghi", 0xf89b34a3d11eb6e5},
        {zero, "0123456789abcdef", 0x1d42b30f7e060c24},
        {zero, "table_7_validation_report", 0x2518af04763e8cba},
        {zero, std::string("\xff\x00\x80", 3), 0x9d39dc8ef21b1cfa},
        {other, "abcdefg", 0x2cc75771f0205010},
        {other, "0123456789abcdef", 0x32fb2aa9e1a93942},
        {other, "table_7_validation_report", 0x0ad27e1bd72f32fe},
        {other, std::string("\xff\x00\x80", 3), 0x0801accc638a08a1},
    };
    for (const auto& c : cases) EXPECT_EQ(siphash13(c.key, c.text), c.hash) << c.text;
}

}  // namespace
