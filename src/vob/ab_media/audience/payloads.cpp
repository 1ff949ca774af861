/*
 * Builds the parameter payloads over one DependencyGraph, whose references are checked only on its
 * first dependencies call. Without a lookalike audience among the target and its dependencies, one
 * generate payload holds them all. Otherwise generate gets the seed's closure, and lal gets the
 * part from the lookalike audience up to the target.
 */
#include "vob/ab_media/audience/payloads.hpp"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "vob/ab_media/audience/dependency_graph.hpp"

namespace vob::ab_media::audience {
namespace {

using detail::DependencyGraph;

// The payload of `target_ref` over the given nodes and the nodes of `ids`, each once.
error::Result<RequestedAudiencePayload> payload(const DependencyGraph& graph, std::string_view target_ref,
                                                std::vector<std::size_t> nodes,
                                                std::initializer_list<std::string_view> ids) {
    for (const std::string_view id : ids) {
        const auto n = graph.find(id);
        if (!n) return error::fail("Audience with id '" + std::string(id) + "' not found");
        nodes.push_back(*n);
    }
    std::sort(nodes.begin(), nodes.end());
    // Repeats arise when an id of `ids` names a node already present, e.g. when the target is the
    // lookalike audience itself, so its id is passed twice.
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    std::sort(nodes.begin(), nodes.end(),
              [&](std::size_t a, std::size_t b) { return graph.id(a) < graph.id(b); });
    RequestedAudiencePayload out{std::string(target_ref), {}};
    out.audiences.reserve(nodes.size());
    for (const std::size_t n : nodes) out.audiences.push_back(graph.audience(n).without_mutable_fields());
    return out;
}

}  // namespace

error::Result<ParameterPayloads> get_parameter_payloads(std::string_view target_ref,
                                                        std::span<const Audience> audiences) {
    DependencyGraph graph(audiences);
    auto dependencies = graph.dependencies(target_ref, {});
    if (!dependencies) return std::unexpected(std::move(dependencies.error()));
    const auto target = graph.find(target_ref);
    // For the implicit root as target, dependencies succeeds with no nodes, so this lookup is what
    // fails when no audience has that id.
    if (!target) return error::fail("Audience with id '" + std::string(target_ref) + "' not found");

    std::vector<std::size_t> involved = *dependencies;
    // Inserting at upper_bound keeps node order, e.g. dependencies [0, 3] with target 2 give [0,
    // 2, 3], so the loop finds the lookalike audience that comes first in the list.
    involved.insert(std::upper_bound(involved.begin(), involved.end(), *target), *target);
    const LookalikeAudience* lookalike = nullptr;
    for (const std::size_t n : involved) {
        if ((lookalike = graph.audience(n).as_lookalike())) break;
    }

    ParameterPayloads out;
    if (!lookalike) {
        auto generate = payload(graph, target_ref, std::move(involved), {});
        if (!generate) return std::unexpected(std::move(generate.error()));
        out.generate = std::move(*generate);
        return out;
    }
    // The seed and everything it depends on; then the target and what it reaches without
    // passing through the lookalike audience, the lookalike audience included.
    auto seed = graph.dependencies(lookalike->source_ref, {});
    if (!seed) return std::unexpected(std::move(seed.error()));
    // Stopping at the lookalike audience keeps out of lal whatever is reached only through it.
    const std::string stop[] = {lookalike->id};
    auto above = graph.dependencies(target_ref, stop);
    if (!above) return std::unexpected(std::move(above.error()));
    auto generate = payload(graph, lookalike->source_ref, std::move(*seed), {lookalike->source_ref});
    if (!generate) return std::unexpected(std::move(generate.error()));
    // Both ids are added because dependencies never returns the stopped lookalike audience or the
    // target itself.
    auto lal = payload(graph, target_ref, std::move(*above), {lookalike->id, target_ref});
    if (!lal) return std::unexpected(std::move(lal.error()));
    out.generate = std::move(*generate);
    out.lal = std::move(*lal);
    return out;
}

std::string write_parameter_payloads(const ParameterPayloads& payloads) { return json::to_text(payloads); }

}  // namespace vob::ab_media::audience
