// Data-science version 8: its compile, its upgrade and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v8/version.hpp"

DATA_SCIENCE_NODE_MODEL_V4_RECORDS(, 8, vob::data_science::v6::Model);
DATA_SCIENCE_NODE_MODEL_VERSION(, vob::data_science::v8::Version::Room, vob::data_science::v8::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v8::Version, 8, vob::data_science::v8::policies::v8, vob::data_science::node_model_v4::Records<8, vob::data_science::v6::Model>>);

namespace vob::data_science::v8 {

Version::Room Version::upgrade(v7::Version::Room room) {
    return node_model_v4::convert_room<8, Model>(
        std::move(room), [](auto nodes) { return nodes; }, [](auto kind) { return kind; },
        [](auto& configuration) { configuration.enable_force_spark_validation = false; });
}

}  // namespace vob::data_science::v8
