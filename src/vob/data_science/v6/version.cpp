// Data-science version 6: its compile, its upgrade and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v6/version.hpp"

// Instantiates the records' JSON of version 6 over the version 6 node model.
DATA_SCIENCE_NODE_MODEL_V4_RECORDS(, 6, vob::data_science::v6::Model);
// Registers version 6's compile under policies::v6, with the version 6 node-model records.
DATA_SCIENCE_NODE_MODEL_VERSION(, vob::data_science::v6::Version::Room, vob::data_science::v6::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v6::Version, 6, vob::data_science::v6::policies::v6, vob::data_science::node_model_v4::Records<6, vob::data_science::v6::Model>>);

namespace vob::data_science::v6 {

// Converts a version 5 room: each NodeV2 into a NodeV6, each commit kind through
// convert_commit_kind_v2_to_v6, then the configuration members.
Version::Room Version::upgrade(v5::Version::Room room) {
    return node_model_v4::convert_room<6, Model>(
        std::move(room),
        [](std::vector<node_model_v4::NodeV2> nodes) {
            // Reserved to the input size, since each NodeV2 gives exactly one NodeV6.
            std::vector<node_model_v6::NodeV6> converted;
            converted.reserve(nodes.size());
            for (auto& node : nodes) converted.push_back(node_model_v6::convert_node_v2_to_v6(std::move(node)));
            return converted;
        },
        &node_model_v6::convert_commit_kind_v2_to_v6,
        [](auto& configuration) {
            // Both members are set false in the upgraded configuration, whatever the version 5
            // room held.
            configuration.enable_allow_empty_files_in_validation = false;
            configuration.enable_airlock = false;
        });
}

}  // namespace vob::data_science::v6
