// Data-science version 7: its compile, its upgrade and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v7/version.hpp"

DATA_SCIENCE_NODE_MODEL_V4_RECORDS(, 7, vob::data_science::v6::Model);
DATA_SCIENCE_NODE_MODEL_VERSION(, vob::data_science::v7::Version::Room, vob::data_science::v7::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v7::Version, 7, vob::data_science::v7::policies::v7, vob::data_science::node_model_v4::Records<7, vob::data_science::v6::Model>>);

namespace vob::data_science::v7 {

Version::Room Version::upgrade(v6::Version::Room room) {
    return node_model_v4::convert_room<7, Model>(
        std::move(room), [](auto nodes) { return nodes; }, [](auto kind) { return kind; }, [](auto&) {});
}

}  // namespace vob::data_science::v7
