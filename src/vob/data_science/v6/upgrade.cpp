// The upgrade of a version 5 room to version 6: its nodes and commits into the version 6 node
// model, "enableAllowEmptyFilesInValidation" and "enableAirlock" false.
#include <utility>
#include <vector>

#include "vob/data_science/v6/version.hpp"

namespace vob::data_science::v6 {

Version::Room Version::upgrade(v5::Version::Room room) {
    return node_model_v4::convert_room<6, node_model_v6::Model>(
        std::move(room),
        [](std::vector<node_model_v4::NodeV2> nodes) {
            std::vector<node_model_v6::NodeV6> converted;
            converted.reserve(nodes.size());
            for (auto& node : nodes) converted.push_back(node_model_v6::convert_node_v2_to_v6(std::move(node)));
            return converted;
        },
        &node_model_v6::convert_commit_kind_v2_to_v6,
        [](auto& configuration) {
            configuration.enable_allow_empty_files_in_validation = false;
            configuration.enable_airlock = false;
        });
}

}  // namespace vob::data_science::v6
