// Data-science version 9: its compile, its upgrade and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v9/version.hpp"

DATA_SCIENCE_NODE_MODEL_RECORDS(, 9);
DATA_SCIENCE_NODE_MODEL_VERSION(, vob::data_science::v9::Version::Room, vob::data_science::v9::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v9::Version, 9, vob::data_science::node_model::policies::v9>);

namespace vob::data_science::v9 {

Version::Room Version::upgrade(v8::Version::Room room) {
    return node_model_v4::convert_room_to_node_model<9>(std::move(room));
}

}  // namespace vob::data_science::v9
