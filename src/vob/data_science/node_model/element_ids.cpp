/*
 * Tracks which source built each configuration element and refuses conflicting elements under one
 * id. ElementOrigins maps element indices to origins by runs. check_element_ids checks a single
 * list. record_elements stores a state's elements in KnownElements, keyed by id in an
 * ElementIdTable, which is an open-addressed table of hashes over entries whose ids are packed
 * into one string. check_added_element_ids compares a commit's elements against what earlier
 * states hold, rebuilding node elements through a callback because only enclave specifications are
 * kept whole.
 */
#include "vob/data_science/node_model/element_ids.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "vob/data_science/shared/reserved_node_ids.hpp"

namespace vob::data_science::node_model {

namespace dr = proto::data_room;

// The Node case falls through to the final return, as does any value outside the enumeration.
std::string describe(const ElementOrigin& origin) {
    switch (origin.source) {
        case ElementSource::EnclaveSpecification:
            return "enclave specification '" + origin.name + "'";
        case ElementSource::AuthenticationMethod:
            return "the authentication method";
        case ElementSource::Participant:
            return "participant '" + origin.name + "'";
        case ElementSource::Node:
            break;
    }
    return "node '" + origin.name + "'";
}

// Runs must be begun in ascending order of first index, because of() binary-searches runs_.
void ElementOrigins::begin(std::size_t first, ElementSource source, std::string_view name) {
    runs_.push_back({first, ElementOrigin{source, std::string(name)}});
}

// upper_bound finds the first run starting after index, so the run before it holds index. With
// runs at 0 and 3, index 4 maps to the run at 3. An index before every run gets a default origin:
// a node with an empty name.
const ElementOrigin& ElementOrigins::of(std::size_t index) const {
    static const ElementOrigin unknown{};
    const auto after = std::ranges::upper_bound(runs_, index, {}, &std::pair<std::size_t, ElementOrigin>::first);
    if (after == runs_.begin()) return unknown;
    return std::prev(after)->second;
}

namespace {
// Makes room for `extra` more items, at least doubling the capacity when it grows: the lists of
// a room are reserved again for each commit's few elements, and an exact reserve would move
// every earlier item on every commit.
template <class Container>
void reserve_more(Container& container, std::size_t extra) {
    // Example: size 8, capacity 10, extra 5 gives needed 13, so the reserve is max(13, 20) = 20.
    const std::size_t needed = container.size() + extra;
    if (needed > container.capacity()) container.reserve(std::max(needed, 2 * container.capacity()));
}
}  // namespace

const KnownElement* ElementIdTable::find(std::string_view id) const {
    // An empty table has no slots to probe.
    if (slots_.empty()) return nullptr;
    const std::size_t slot = slot_of(id, base::text_hash(id));
    // slot_of returns either the matching entry's slot or an empty slot, so a held slot is always
    // a match.
    return slots_.holds(slot) ? &entries_[slots_.entry(slot)].element : nullptr;
}

std::size_t ElementIdTable::slot_of(std::string_view id, std::size_t hash) const {
    // The stored hash is compared first, and the id text only when the hashes are equal.
    return slots_.probe(hash, [&](std::size_t i) { return entries_[i].hash == hash && id_of(entries_[i]) == id; });
}

void ElementIdTable::grow(std::size_t count) {
    // The slots are given each entry's stored hash, so no id text is hashed again while growing.
    slots_.reserve(count, entries_.size(), [&](std::size_t i) { return entries_[i].hash; });
}

void ElementIdTable::reserve(std::size_t count) {
    reserve_more(entries_, count);
    // Room for ids of a typical length ("<node id>_validation_report"), so that the text seldom
    // moves while it grows.
    reserve_more(ids_, 24 * count);
    // Counts the entries already held plus the new ones.
    grow(entries_.size() + count);
}

std::pair<const KnownElement*, bool> ElementIdTable::try_emplace(std::string_view id, KnownElement element) {
    // Growth happens before the probe because place() uses the slot the probe returns, and that
    // slot would be stale after a resize.
    grow(entries_.size() + 1);
    const std::size_t hash = base::text_hash(id);
    const std::size_t slot = slot_of(id, hash);
    // An id already present keeps its first element; the new one is discarded.
    if (slots_.holds(slot)) return {&entries_[slots_.entry(slot)].element, false};
    slots_.place(slot, entries_.size());
    // The offset is taken before the id text is appended. The pointer returned below points into
    // entries_, so a later insert or reserve can invalidate it.
    entries_.push_back({hash, ids_.size(), id.size(), element});
    ids_ += id;
    return {&entries_.back().element, true};
}

bool operator==(const ElementIdTable& a, const ElementIdTable& b) {
    // Ids are unique within a table, so equal sizes plus every entry of a found in b with an equal
    // element make the two tables hold the same set.
    if (a.size() != b.size()) return false;
    for (const auto& entry : a.entries_) {
        const KnownElement* found = b.find(a.id_of(entry));
        if (!found || !(*found == entry.element)) return false;
    }
    return true;
}

namespace {

// Example: "Element id 'x' of node 'b' is already used by an element of node 'a'".
error::Result<void> refuse(std::string_view id, const ElementOrigin& taking, const ElementOrigin& holding) {
    return error::fail("Element id '" + std::string(id) + "' of " + describe(taking) +
                       " is already used by an element of " + describe(holding));
}

}  // namespace

error::Result<void> check_element_ids(const std::vector<dr::ConfigurationElement>& elements,
                                      const ElementOrigins& origins) {
    // The keys are views into the elements' ids, so the map must not outlive `elements`.
    std::unordered_map<std::string_view, std::size_t, base::TextHash> first_under;
    first_under.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto [found, inserted] = first_under.try_emplace(elements[i].id, i);
        // A repeated id passes when its content is equal. Otherwise the later element is refused,
        // and the message names the origin of the first one.
        if (inserted || elements[found->second] == elements[i]) continue;
        return refuse(elements[i].id, origins.of(i), origins.of(found->second));
    }
    return {};
}

error::Result<void> check_added_element_ids(const std::vector<dr::ConfigurationElement>& added,
                                            const ElementOrigins& origins, const KnownElements& known,
                                            std::size_t base_state, const RebuildElement& rebuild) {
    for (std::size_t i = 0; i < added.size(); ++i) {
        const KnownElement* found = known.by_id.find(added[i].id);
        // Ids unknown to the room, or added by a state after base_state, cannot conflict with the
        // commit's base.
        if (!found || found->state > base_state) continue;
        // Only the compiler makes elements under these ids (users' ids are refused), and the
        // validation builders check what they find under them.
        if (std::ranges::find(shared::reserved_node_ids, std::string_view(added[i].id)) !=
            shared::reserved_node_ids.end()) {
            continue;
        }
        const ElementOrigin& holder = known.origins[found->origin];
        std::optional<dr::ConfigurationElement> held;
        // Enclave specifications are compared with the kept copy, and node elements are rebuilt.
        // Elements of authentication methods and participants leave held empty and are always
        // refused.
        if (holder.source == ElementSource::EnclaveSpecification) {
            const auto kept = std::ranges::find(known.specifications, added[i].id, &dr::ConfigurationElement::id);
            if (kept != known.specifications.end()) held = *kept;
        } else if (holder.source == ElementSource::Node) {
            held = rebuild(holder, found->state, added[i].id);
        }
        if (held && *held == added[i]) continue;
        return refuse(added[i].id, origins.of(i), holder);
    }
    return {};
}

error::Result<void> record_elements(KnownElements& known, const std::vector<dr::ConfigurationElement>& elements,
                     const ElementOrigins& origins, std::size_t state) {
    // The per-id reserve counts every element, including repeats that will not be inserted.
    known.by_id.reserve(elements.size());
    reserve_more(known.origins, origins.runs().size());
    const ElementOrigin* last = nullptr;
    // The runs are walked along with the elements: `run` counts those that start at or before i.
    const auto& runs = origins.runs();
    std::size_t run = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        while (run < runs.size() && runs[run].first <= i) ++run;
        // Elements before the first run take of()'s default origin.
        const ElementOrigin& origin = run == 0 ? origins.of(i) : runs[run - 1].second;
        // Each run adds one entry to known.origins. Consecutive elements of one run share it by
        // comparing the address of the origin.
        if (&origin != last) {
            known.origins.push_back(origin);
            last = &origin;
        }
        // The origin index is the last pushed entry; index records the element's position in this
        // state's list, which the check below relies on.
        const auto [at, inserted] = known.by_id.try_emplace(
            elements[i].id, KnownElement{static_cast<std::uint32_t>(known.origins.size() - 1),
                                         static_cast<std::uint32_t>(state), static_cast<std::uint32_t>(i)});
        if (inserted) {
            // Only the first specification element under an id is kept, which is the one
            // check_added_element_ids compares against.
            if (origin.source == ElementSource::EnclaveSpecification) known.specifications.push_back(elements[i]);
        } else if (at->state == state && !(elements[at->index] == elements[i])) {
            return refuse(elements[i].id, origin, known.origins[at->origin]);
        }
    }
    return {};
}

}  // namespace vob::data_science::node_model
