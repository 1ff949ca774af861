// Element ids of a room and its commits. Several node kinds form element ids from their node's id
// ("<id>_main_script", "<id>_leaf", "<id>_configuration", ...), so a user's node can be named like
// an element the compiler makes for another node. Once a room's or a commit's elements are built,
// two different elements under one id are refused, naming the id and where each element came
// from; an element repeated with equal content (the environment two Snowflake imports share, an
// enclave specification given again) passes. A commit may not add an element under an id the room
// already holds, in the state the commit builds on, for a different element; the nodes shared by
// the validation of all datasets, which a commit's table leaf brings again (possibly under another
// enclave specification), are the compiler's own and pass.
//
// Ids are compared first; contents only when two ids are equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/base/hash_slots.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::data_science::node_model {

// What a run of elements was built for.
enum class ElementSource { EnclaveSpecification, Node, AuthenticationMethod, Participant };

struct ElementOrigin {
    ElementSource source = ElementSource::Node;
    std::string name;  // the specification's, node's or participant's id; empty for the authentication method
    friend bool operator==(const ElementOrigin&, const ElementOrigin&) = default;
};

// "node 'p'", "enclave specification 's'", "the authentication method", "participant 'u'".
std::string describe(const ElementOrigin& origin);

// The origins of the elements of one list, by runs: each run starts at an element index.
class ElementOrigins {
public:
    // The elements from `first` on (up to the next run) come from `origin`.
    void begin(std::size_t first, ElementSource source, std::string_view name = {});
    const ElementOrigin& of(std::size_t index) const;
    // Every run: its first index and origin, by first index.
    const std::vector<std::pair<std::size_t, ElementOrigin>>& runs() const { return runs_; }

private:
    std::vector<std::pair<std::size_t, ElementOrigin>> runs_;  // by first index, ascending
};

// The ids of the elements a room and its commits hold: for each, where its element came from and
// the state that added it (0: the room's configuration, n: its n-th commit). Only the elements of
// enclave specifications are kept whole; the others are built again from their node when a commit
// adds an element under their id (rarely), so that the common compile copies no contents.
struct KnownElement {
    std::uint32_t origin = 0;  // in KnownElements::origins
    std::uint32_t state = 0;
    std::uint32_t index = 0;   // in the element list of its state
    friend bool operator==(const KnownElement&, const KnownElement&) = default;
};

// The known element under each id, the first one recorded: ids are kept one after the other in
// one text and found through a table of their hashes, so that recording a room's elements makes
// a few allocations rather than one or two per element, and the table copies as a few blocks.
class ElementIdTable {
public:
    // The element recorded under `id`; null when the id is unknown.
    const KnownElement* find(std::string_view id) const;
    // Records `element` under `id` unless the id is known: the element under the id, and whether
    // it is `element`.
    std::pair<const KnownElement*, bool> try_emplace(std::string_view id, KnownElement element);
    std::pair<const KnownElement*, bool> emplace(std::string_view id, KnownElement element) {
        return try_emplace(id, element);
    }
    // Makes room for `count` more ids.
    void reserve(std::size_t count);
    std::size_t size() const { return entries_.size(); }
    // The same ids with the same elements, in any order.
    friend bool operator==(const ElementIdTable& a, const ElementIdTable& b);

private:
    struct Entry {
        std::size_t hash = 0;
        std::size_t offset = 0;  // of the id in ids_
        std::size_t length = 0;
        KnownElement element;
    };
    std::string_view id_of(const Entry& entry) const { return std::string_view(ids_).substr(entry.offset, entry.length); }
    // The slot holding the entry under `id` (of hash `hash`), or the empty slot where it goes.
    std::size_t slot_of(std::string_view id, std::size_t hash) const;
    void grow(std::size_t count);

    std::string ids_;
    std::vector<Entry> entries_;  // in the order recorded
    base::HashSlots slots_;  // over entries_
};

struct KnownElements {
    ElementIdTable by_id;  // the first element added under each id
    std::vector<ElementOrigin> origins;
    std::vector<proto::data_room::ConfigurationElement> specifications;  // the enclave specifications' elements
    friend bool operator==(const KnownElements&, const KnownElements&) = default;
};

// The element under `id` that `origin` built in state `state`, built again; none when it is not
// kept or cannot be built.
using RebuildElement = std::function<std::optional<proto::data_room::ConfigurationElement>(
    const ElementOrigin& origin, std::size_t state, const std::string& id)>;

// Refuses two different elements under one id in `elements`: "Element id '<id>' of <origin> is
// already used by an element of <origin of the first>".
error::Result<void> check_element_ids(const std::vector<proto::data_room::ConfigurationElement>& elements,
                                      const ElementOrigins& origins);

// Refuses an element of `added` whose id `known` holds, from a state up to `base_state`, for a
// different element (the same text).
error::Result<void> check_added_element_ids(const std::vector<proto::data_room::ConfigurationElement>& added,
                                            const ElementOrigins& origins, const KnownElements& known,
                                            std::size_t base_state, const RebuildElement& rebuild);

// Records the elements of state `state` under ids not yet known, refusing two different elements
// of that list under one id as check_element_ids does (a room's list needs no other check).
error::Result<void> record_elements(KnownElements& known, const std::vector<proto::data_room::ConfigurationElement>& elements,
                     const ElementOrigins& origins, std::size_t state);

}  // namespace vob::data_science::node_model
