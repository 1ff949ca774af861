// Data-science version 5: its compile, its upgrade and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v5/version.hpp"

DATA_SCIENCE_NODE_MODEL_V4_RECORDS(, 5, vob::data_science::v4::Model);
DATA_SCIENCE_NODE_MODEL_VERSION(, vob::data_science::v5::Version::Room, vob::data_science::v5::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v5::Version, 5, vob::data_science::v5::policies::v5, vob::data_science::node_model_v4::Records<5, vob::data_science::v4::Model>>);

namespace vob::data_science::v5 {

Version::Room Version::upgrade(v4::Version::Room room) {
    return node_model_v4::convert_room<5, Model>(
        std::move(room), [](auto nodes) { return nodes; }, [](auto kind) { return kind; },
        [](auto& configuration) { configuration.enable_allow_empty_files_in_validation = false; });
}

}  // namespace vob::data_science::v5
