// Data-science version 10: its compile, its upgrade and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v10/version.hpp"

DATA_SCIENCE_NODE_MODEL_RECORDS(, 10);
DATA_SCIENCE_NODE_MODEL_VERSION(, vob::data_science::v10::Version::Room, vob::data_science::v10::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v10::Version, 10, vob::data_science::node_model::policies::v9>);

namespace vob::data_science::v10 {

Version::Room Version::upgrade(v9::Version::Room room) { return node_model::data_room::convert_room<10>(std::move(room)); }

}  // namespace vob::data_science::v10
