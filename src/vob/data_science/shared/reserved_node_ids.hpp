// Node ids the compilers give to nodes they add themselves and later find again by id alone:
// the validation script and check shared by all datasets of a room, and the shared Python
// environment of the validation nodes with its own nodes. A node of the room carrying one of
// these ids would be taken for the compiler's node (and, say, its content run as the validation
// script), so the node compilers refuse such ids in what users give them.
#pragma once

#include <array>
#include <string_view>

#include "vob/base/error.hpp"

namespace vob::data_science::shared {

inline constexpr std::array<std::string_view, 8> reserved_node_ids{
    "__validation_script",
    "__validation_check",
    "__validation_python_env",
    "__validation_python_env_env_creation_script",
    "__validation_python_env_env_requirements",
    "__validation_python_env_env_create",
    "__validation_python_env_env_report",
    "__validation_python_env_env_activation_script",
};

// Fails with "Node id '<id>' is reserved for a node the compiler adds itself" for a reserved id.
// Call it for every id taken from a room, a commit or formed from one (such as "<leaf>_validation_check")
// before adding a configuration element under it.
error::Result<void> check_node_id_not_reserved(std::string_view id);

// The same for the id `base` followed by `suffix`, without forming it unless it is refused.
error::Result<void> check_node_id_not_reserved(std::string_view base, std::string_view suffix);

}  // namespace vob::data_science::shared
