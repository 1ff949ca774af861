/*
 * Hashes text with SipHash-1-3: the text is cut into little-endian 64-bit words, each absorbed
 * with one round, then three finishing rounds fold the four state words into one. text_hash keys
 * it with a pair of words drawn once per process, so every table in the process hashes alike.
 */
#include "vob/base/text_hash.hpp"

#include <bit>
#include <random>

namespace vob::base {

namespace {

// The eight bytes at `p` as a little-endian word.
std::uint64_t word_at(const char* p) {
    std::uint64_t word = 0;
    // Reads from the last byte down, so byte 0 ends in the low bits: bytes 01 02 … 08 give
    // 0x0807060504030201.
    for (int i = 7; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(p[i]);
    return word;
}

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    // One compression round per word.
    void absorb(std::uint64_t word) {
        v3 ^= word;
        round();
        v0 ^= word;
    }
};

SipKey process_key() {
    static const SipKey key = [] {
        std::random_device source;
        // Two draws fill one key half, the first in its high 32 bits.
        const auto draw = [&source] { return (std::uint64_t{source()} << 32) | std::uint64_t{source()}; };
        SipKey drawn;
        drawn.k0 = draw();
        drawn.k1 = draw();
        return drawn;
    }();
    return key;
}

}  // namespace

std::uint64_t siphash13(SipKey key, std::string_view text) {
    SipState s{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL, key.k0 ^ 0x6c7967656e657261ULL,
               key.k1 ^ 0x7465646279746573ULL};
    const char* p = text.data();
    // Rounds the size down to a multiple of eight: 13 bytes give one whole word here and leave 5.
    const char* const whole_end = p + (text.size() & ~std::size_t{7});
    for (; p != whole_end; p += 8) s.absorb(word_at(p));
    // The last word: the bytes left over, and the length's low byte in the top byte.
    std::uint64_t last = static_cast<std::uint64_t>(text.size()) << 56;
    // A 13-byte text puts its 5 leftover bytes here under 0x0D in the top byte; a 300-byte text's
    // top byte holds 300 mod 256 = 44.
    for (std::size_t i = 0; i < (text.size() & 7); ++i) last |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    s.absorb(last);
    s.v2 ^= 0xff;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::size_t text_hash(std::string_view text) { return static_cast<std::size_t>(siphash13(process_key(), text)); }

}  // namespace vob::base
