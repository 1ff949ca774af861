/*
 * Refuses node ids listed in reserved_node_ids; the two-part form tests each entry by length,
 * prefix and suffix, and joins base and suffix only to reuse the one-id check and its message.
 */
#include "vob/data_science/shared/reserved_node_ids.hpp"

#include <algorithm>
#include <string>

namespace vob::data_science::shared {

error::Result<void> check_node_id_not_reserved(std::string_view id) {
    if (std::find(reserved_node_ids.begin(), reserved_node_ids.end(), id) == reserved_node_ids.end()) return {};
    return error::fail("Node id '" + std::string(id) + "' is reserved for a node the compiler adds itself");
}

error::Result<void> check_node_id_not_reserved(std::string_view base, std::string_view suffix) {
    const bool reserved = std::ranges::any_of(reserved_node_ids, [&](std::string_view id) {
        return id.size() == base.size() + suffix.size() && id.starts_with(base) && id.ends_with(suffix);
    });
    if (!reserved) return {};
    // Reached only on a match, and a match equals the joined id, so this call always fails.
    return check_node_id_not_reserved(std::string(base) + std::string(suffix));
}

}  // namespace vob::data_science::shared
