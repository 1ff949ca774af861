#include "vob/data_science/shared/reserved_node_ids.hpp"

#include <algorithm>
#include <string>

namespace vob::data_science::shared {

error::Result<void> check_node_id_not_reserved(std::string_view id) {
    if (std::find(reserved_node_ids.begin(), reserved_node_ids.end(), id) == reserved_node_ids.end()) return {};
    return error::fail("Node id '" + std::string(id) + "' is reserved for a node the compiler adds itself");
}

}  // namespace vob::data_science::shared
