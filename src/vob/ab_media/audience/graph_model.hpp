// The graph behind the audience operations: one node per distinct audience id (the last
// audience with that id), numbered in the order of the ids' first occurrence in the list, with
// the references of its audience resolved to nodes once. Used by graph.cpp and payloads.cpp.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vob/ab_media/audience/audience.hpp"
#include "vob/base/error.hpp"
#include "vob/base/text_hash.hpp"

namespace vob::ab_media::audience::detail {

class Graph {
public:
    // The audiences must outlive the graph.
    explicit Graph(std::span<const Audience> audiences);

    std::size_t size() const { return nodes_.size(); }
    const Audience& audience(std::size_t node) const { return *nodes_[node].audience; }
    std::string_view id(std::size_t node) const { return nodes_[node].id; }
    std::optional<std::size_t> find(std::string_view id) const;

    // The nodes that the target depends on, in node order, without the target and without the
    // nodes whose ids are in `stop`. Before the first answer, every reference reachable from a
    // top-level audience (one that no audience names as its own source_ref) is checked once.
    error::Result<std::vector<std::size_t>> dependencies(std::string_view target_ref,
                                                         std::span<const std::string> stop);

private:
    // A reference resolved: a node, or one of these.
    static constexpr std::size_t missing = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t implicit_root = missing - 1;

    struct Node {
        const Audience* audience;
        std::string_view id;
        std::size_t first_reference = 0;  // into references_
        std::size_t reference_count = 0;
    };
    struct Reference {
        std::string_view id;
        std::size_t node;
    };
    enum class Mark : unsigned char { unseen, open, done };

    Reference resolve(std::string_view id) const;
    error::Result<void> set_prerequisites() const;
    template <class Enter>
    error::Result<void> walk(Reference start, std::vector<Mark>& marks, Enter enter) const;

    std::vector<Node> nodes_;
    std::vector<Reference> references_;
    std::unordered_map<std::string_view, std::size_t, base::TextHash> index_;
    std::vector<std::size_t> top_level_;
    std::optional<error::Result<void>> checked_;
};

}  // namespace vob::ab_media::audience::detail
