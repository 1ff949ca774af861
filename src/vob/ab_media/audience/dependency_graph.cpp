#include "vob/ab_media/audience/dependency_graph.hpp"

#include <utility>

#include "vob/ab_media/audience/graph.hpp"

namespace vob::ab_media::audience::detail {
namespace {

std::string audience_message(std::string_view id, std::string_view what) {
    std::string s = "Audience with id '";
    s += id;
    s += "' ";
    s += what;
    return s;
}

// The ids an audience refers to, in order: its source_ref, then each combinator's.
template <class F>
void for_each_reference(const Audience& a, F f) {
    if (const auto* l = std::get_if<LookalikeAudience>(&a)) {
        f(l->source_ref);
    } else if (const auto* r = std::get_if<RuleBasedAudience>(&a)) {
        f(r->source_ref);
        if (r->combine) {
            for (const auto& c : *r->combine) f(c.source_ref);
        }
    }
}

}  // namespace

DependencyGraph::DependencyGraph(std::span<const Audience> audiences) {
    nodes_.reserve(audiences.size());
    index_.reserve(audiences.size());
    for (const Audience& a : audiences) {
        const auto [at, added] = index_.try_emplace(a.id(), nodes_.size());
        if (added) nodes_.push_back({&a, a.id()});
        else nodes_[at->second].audience = &a;
    }
    // Every audience's own source_ref makes the audience it names non-top-level, also the
    // source_ref of an audience that a later one with the same id replaced.
    std::vector<bool> referenced(nodes_.size(), false);
    for (const Audience& a : audiences) {
        if (const std::string* source = a.source_ref()) {
            if (const auto n = find(*source)) referenced[*n] = true;
        }
    }
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        Node& node = nodes_[n];
        node.first_reference = references_.size();
        for_each_reference(*node.audience, [&](const std::string& ref) { references_.push_back(resolve(ref)); });
        node.reference_count = references_.size() - node.first_reference;
        if (!referenced[n]) top_level_.push_back(n);
    }
}

std::optional<std::size_t> DependencyGraph::find(std::string_view id) const {
    const auto at = index_.find(id);
    if (at == index_.end()) return std::nullopt;
    return at->second;
}

DependencyGraph::Reference DependencyGraph::resolve(std::string_view id) const {
    // The implicit root is never looked up, even where an audience has its id.
    if (id == all_publisher_users) return {id, implicit_root};
    const auto n = find(id);
    return {id, n ? *n : missing};
}

// Depth first from `start` along the references, in order, without recursion. `enter(ref,
// first)` decides on each reference met (the start first): an error ends the walk, false passes
// it by, true walks into its node unless that is done. Meeting a node again while its own
// references are being walked closes a cycle.
template <class Enter>
error::Result<void> DependencyGraph::walk(Reference start, std::vector<Mark>& marks, Enter enter) const {
    struct Frame {
        std::size_t node;
        std::size_t next;  // into references_
        std::size_t end;
    };
    std::vector<Frame> stack;
    const auto step = [&](const Reference& ref, bool first) -> error::Result<void> {
        error::Result<bool> into = enter(ref, first);
        if (!into) return std::unexpected(std::move(into.error()));
        if (!*into || marks[ref.node] == Mark::done) return {};
        if (marks[ref.node] == Mark::open) return error::fail(audience_message(ref.id, "is part of a reference cycle"));
        marks[ref.node] = Mark::open;
        const Node& node = nodes_[ref.node];
        stack.push_back({ref.node, node.first_reference, node.first_reference + node.reference_count});
        return {};
    };
    if (auto s = step(start, true); !s) return s;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.end) {
            marks[top.node] = Mark::done;
            stack.pop_back();
            continue;
        }
        const Reference& ref = references_[top.next++];
        if (auto s = step(ref, false); !s) return s;
    }
    return {};
}

// Every reference reachable from a top-level audience names an audience of the list (or the
// implicit root), top-level audiences in node order.
error::Result<void> DependencyGraph::check_references() const {
    std::vector<Mark> marks(nodes_.size(), Mark::unseen);
    const auto enter = [](const Reference& ref, bool) -> error::Result<bool> {
        if (ref.node == implicit_root) return false;
        if (ref.node == missing) return error::fail(audience_message(ref.id, "not found"));
        return true;
    };
    for (const std::size_t top : top_level_) {
        if (auto walked = walk({nodes_[top].id, top}, marks, enter); !walked) return walked;
    }
    return {};
}

error::Result<std::vector<std::size_t>> DependencyGraph::dependencies(std::string_view target_ref,
                                                                      std::span<const std::string> stop) {
    if (!checked_) checked_ = check_references();
    if (!*checked_) return std::unexpected(checked_->error());

    std::vector<bool> stopped(nodes_.size(), false);
    for (const auto& id : stop) {
        if (const auto n = find(id)) stopped[*n] = true;
    }
    const Reference target = resolve(target_ref);
    const auto enter = [&](const Reference& ref, bool first) -> error::Result<bool> {
        if (ref.node == implicit_root) return false;
        if (ref.node == missing) return error::fail(audience_message(ref.id, "not found"));
        // The target reached again through its own dependencies.
        if (!first && ref.node == target.node) {
            return error::fail("Node with id '" + std::string(ref.id) + "' cannot be referenced");
        }
        return !stopped[ref.node];
    };
    std::vector<Mark> marks(nodes_.size(), Mark::unseen);
    if (auto walked = walk(target, marks, enter); !walked) return std::unexpected(std::move(walked.error()));

    std::vector<std::size_t> out;
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        if (marks[n] != Mark::unseen && n != target.node) out.push_back(n);
    }
    return out;
}

}  // namespace vob::ab_media::audience::detail
