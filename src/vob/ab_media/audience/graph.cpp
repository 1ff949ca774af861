/*
 * Answers dependency questions by building a DependencyGraph over the audiences on each call and
 * querying it, so nothing carries over between calls. Node numbers from dependencies are mapped
 * back to ids, or to the audiences to inspect.
 */
#include "vob/ab_media/audience/graph.hpp"

#include "vob/ab_media/audience/dependency_graph.hpp"

namespace vob::ab_media::audience {

error::Result<std::vector<std::string>> get_audience_dependencies(std::string_view target_ref,
                                                                  std::span<const Audience> audiences,
                                                                  std::span<const std::string> stop) {
    detail::DependencyGraph graph(audiences);
    auto nodes = graph.dependencies(target_ref, stop);
    if (!nodes) return std::unexpected(std::move(nodes.error()));
    std::vector<std::string> ids;
    ids.reserve(nodes->size());
    // Ids follow node order, which is the order of first occurrence: audiences [B, A with
    // source_ref B] and target A give ["B"].
    for (const std::size_t n : *nodes) ids.emplace_back(graph.id(n));
    return ids;
}

error::Result<bool> does_audience_depend_on_lookalike_audience(std::string_view target_ref,
                                                               std::span<const Audience> audiences) {
    detail::DependencyGraph graph(audiences);
    auto nodes = graph.dependencies(target_ref, {});
    if (!nodes) return std::unexpected(std::move(nodes.error()));
    // Only the implicit root, given as the target, can be missing: every other id came from
    // the graph.
    const auto target = graph.find(target_ref);
    if (!target) return error::fail("Audience with id '" + std::string(target_ref) + "' does not exist");
    // The target is tested separately because dependencies never lists it.
    if (graph.audience(*target).as_lookalike()) return true;
    for (const std::size_t n : *nodes) {
        if (graph.audience(n).as_lookalike()) return true;
    }
    return false;
}

}  // namespace vob::ab_media::audience
