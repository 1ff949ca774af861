// Flags found by equality in logarithmic time: the compatibility checks ask, for every flag of one
// side, whether the other side names it, and scanning the other side's lists for each would cost
// the product of the two sides.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

#include "vob/models/feature.hpp"

namespace vob::models::feature {

// A flag of known details with a hash of its name and details. Keyed flags are ordered by the hash,
// then by the flag itself (name, then details: SUPPORTED, DATASET, then PROPERTY by its text), an
// order that agrees with the flags' equality: sorting and searching compare hashes held in one
// array and read the flags' texts only where the hashes are equal.
struct KeyedFlag {
    std::size_t hash;
    const RequirementFlag* flag;
};

// `flag`, which must have known details, with its hash.
KeyedFlag keyed(const RequirementFlag& flag);
// The order of two flags of known details with equal hashes.
bool known_before(const RequirementFlag& a, const RequirementFlag& b);
inline bool keyed_before(const KeyedFlag& a, const KeyedFlag& b) {
    return a.hash != b.hash ? a.hash < b.hash : known_before(*a.flag, *b.flag);
}

// The flags of known details among some flags, sorted by keyed_before and kept by reference (the
// flags must outlive the index). Flags of unknown details equal nothing, so they are left out and
// never found.
class FlagIndex {
public:
    FlagIndex(std::initializer_list<std::span<const RequirementFlag>> lists);
    explicit FlagIndex(std::vector<KeyedFlag> flags);

    // Whether a flag equal to `flag` is among them.
    bool contains(const RequirementFlag& flag) const { return count(flag) > 0; }
    // How many of them equal `flag`.
    std::size_t count(const RequirementFlag& flag) const;

private:
    std::vector<KeyedFlag> sorted_;
};

}  // namespace vob::models::feature
