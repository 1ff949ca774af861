/*
 * Turns a match node's config text into the matching script's settings, and reports any parse
 * failure with one fixed message.
 */
#include "vob/data_science/shared/records/matching.hpp"

namespace vob::data_science::shared {

error::Result<MatchingComputeNodeConfig> MatchingComputeNodeConfig::try_from(
    const MatchingComputationNode& node) {
    auto config = json::from_text<MatchingComputeNodeConfig>(node.config);
    if (!config) return error::fail("Failed to deserialise Match node config");
    return std::move(*config);
}

}  // namespace vob::data_science::shared
