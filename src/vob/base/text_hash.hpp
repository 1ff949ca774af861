// The hash that tables keyed by text place their keys by. Ids and names come from a room's
// author, who may choose them; under a fixed hash, texts chosen to share the bits a table places
// by fall into one probe run or bucket, so that every lookup walks them all and building the table
// takes time quadratic in their number. The hash is therefore SipHash-1-3, a keyed
// pseudo-random function, under a key drawn once per process from the system's random source:
// which texts collide cannot be known without the key. No table is read in its own order to make
// an output, so outputs do not depend on the key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vob::base {

struct SipKey {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

// SipHash-1-3 of `text` under `key` (the key's two halves read as little-endian words).
std::uint64_t siphash13(SipKey key, std::string_view text);

// The hash a table keeps `text` under: siphash13 under this process's key.
std::size_t text_hash(std::string_view text);

// text_hash as the hasher of a standard unordered container keyed by text.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return text_hash(text); }
};

}  // namespace vob::base
