// The slots of an open-addressing hash table whose entries are kept elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vob/base/text_hash.hpp"

namespace vob::base {

// Entries numbered from 0 and kept by the owner (with their hashes), found through these slots:
// each slot holds an entry's number plus one (0: an empty slot), probed in order from the entry's
// hash. The table is a power of two in size and at most half full, so that a lookup costs a few
// probes and adding an entry allocates only when the table doubles.
class HashSlots {
public:
    bool empty() const { return slots_.empty(); }
    void clear() { slots_.clear(); }

    // Makes room for `count` entries in all. When the table grows, the entries 0 to `placed` - 1
    // are placed again, each by `hash_of(entry)`.
    template <class HashOf>
    void reserve(std::size_t count, std::size_t placed, HashOf hash_of) {
        if (2 * count <= slots_.size()) return;
        std::size_t size = 16;
        while (size < 2 * count) size *= 2;
        slots_.assign(size, 0);
        for (std::size_t entry = 0; entry < placed; ++entry) place(probe(hash_of(entry), [](std::size_t) { return false; }), entry);
    }

    // The slot where the probe from `hash` stops: the first that holds an entry for which
    // `matches(entry)` is true, else the empty slot that ends the probe (`matches` returning false
    // throughout sees every entry that may share the hash). The table must not be empty.
    template <class Matches>
    std::size_t probe(std::size_t hash, Matches matches) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = hash & mask;
        while (slots_[slot] != 0 && !matches(std::size_t{slots_[slot] - 1})) slot = (slot + 1) & mask;
        return slot;
    }

    // Whether `slot` holds an entry, and which.
    bool holds(std::size_t slot) const { return slots_[slot] != 0; }
    std::size_t entry(std::size_t slot) const { return slots_[slot] - 1; }

    // Puts `entry` into the empty `slot` (as probe found it).
    void place(std::size_t slot, std::size_t entry) { slots_[slot] = static_cast<std::uint32_t>(entry + 1); }

private:
    std::vector<std::uint32_t> slots_;
};

}  // namespace vob::base
