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
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vob/base/error.hpp"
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

private:
    std::vector<std::pair<std::size_t, ElementOrigin>> runs_;  // by first index, ascending
};

// An element the room holds, where it came from and the state that added it (0: the room's
// configuration, n: its n-th commit). The element is shared between copies of a state and never
// changed; it is not kept for participants and the authentication method (null).
struct KnownElement {
    ElementOrigin origin;
    std::size_t state = 0;
    std::shared_ptr<const proto::data_room::ConfigurationElement> element;
    friend bool operator==(const KnownElement& a, const KnownElement& b) {
        return a.origin == b.origin && a.state == b.state &&
               (a.element == b.element || (a.element && b.element && *a.element == *b.element));
    }
};

// The elements of a room and its commits by id (the first element added under each id).
using KnownElements = std::unordered_map<std::string, KnownElement>;

// Refuses two different elements under one id in `elements`: "Element id '<id>' of <origin> is
// already used by an element of <origin of the first>".
error::Result<void> check_element_ids(const std::vector<proto::data_room::ConfigurationElement>& elements,
                                      const ElementOrigins& origins);

// Refuses an element of `added` whose id `known` holds, from a state up to `base_state`, for a
// different element (the same text).
error::Result<void> check_added_element_ids(const std::vector<proto::data_room::ConfigurationElement>& added,
                                            const ElementOrigins& origins, const KnownElements& known,
                                            std::size_t base_state);

// Records the elements of state `state` under ids not yet known.
void record_elements(KnownElements& known, const std::vector<proto::data_room::ConfigurationElement>& elements,
                     const ElementOrigins& origins, std::size_t state);

}  // namespace vob::data_science::node_model
