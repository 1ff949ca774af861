// Data-science version 16: its compile, its upgrade and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v16/version.hpp"

DATA_SCIENCE_NODE_MODEL_RECORDS(, 16);
DATA_SCIENCE_NODE_MODEL_VERSION(, vob::data_science::v16::Version::Room, vob::data_science::v16::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v16::Version, 16, vob::data_science::v16::policies::v16>);

namespace vob::data_science::v16 {

Version::Room Version::upgrade(v15::Version::Room room) { return node_model::data_room::convert_room<16>(std::move(room)); }

}  // namespace vob::data_science::v16
