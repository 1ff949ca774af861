/*
 * Builds a sorted array of hashed references to flags with known details, so that equality lookups
 * take logarithmic time. keyed derives a hash from the name, the details' alternative index and,
 * for a text alternative, the text. known_before breaks ties between equal hashes. The
 * constructors gather flags from several spans, drop those of unknown details and sort once; count
 * then binary-searches for the run of equal flags.
 */
#include "vob/models/flag_index.hpp"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

namespace vob::models::feature {

KeyedFlag keyed(const RequirementFlag& flag) {
    const RequirementFlagValue& details = *flag.details.get_known();
    std::size_t hash = std::hash<std::string_view>{}(flag.name) * 31 + details.index();
    if (const auto* text = std::get_if<std::string>(&details)) hash = hash * 31 + std::hash<std::string_view>{}(*text);
    return {hash, &flag};
}

bool known_before(const RequirementFlag& a, const RequirementFlag& b) {
    if (const int names = a.name.compare(b.name); names != 0) return names < 0;
    const RequirementFlagValue& x = *a.details.get_known();
    const RequirementFlagValue& y = *b.details.get_known();
    if (x.index() != y.index()) return x.index() < y.index();
    const auto* x_text = std::get_if<std::string>(&x);
    // Equal indexes mean y holds a text whenever x does; other alternatives compare equal here.
    return x_text && *x_text < std::get<std::string>(y);
}

namespace {

std::vector<KeyedFlag> known_of(std::initializer_list<std::span<const RequirementFlag>> lists) {
    std::size_t size = 0;
    for (const auto& list : lists) size += list.size();
    std::vector<KeyedFlag> flags;
    // Reserves for every flag, unknown ones included, so this is an upper bound.
    flags.reserve(size);
    for (const auto& list : lists) {
        for (const RequirementFlag& flag : list) {
            if (flag.details.is_known()) flags.push_back(keyed(flag));
        }
    }
    return flags;
}

}  // namespace

FlagIndex::FlagIndex(std::initializer_list<std::span<const RequirementFlag>> lists) : FlagIndex(known_of(lists)) {}

FlagIndex::FlagIndex(std::vector<KeyedFlag> flags) : sorted_(std::move(flags)) {
    std::ranges::sort(sorted_, keyed_before);
}

std::size_t FlagIndex::count(const RequirementFlag& flag) const {
    if (!flag.details.is_known()) return 0;
    // equal_range under keyed_before brackets exactly the entries equal to the query's key, so the
    // run's length is the count.
    const auto [first, last] = std::equal_range(sorted_.begin(), sorted_.end(), keyed(flag), keyed_before);
    return static_cast<std::size_t>(last - first);
}

}  // namespace vob::models::feature
