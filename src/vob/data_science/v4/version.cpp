// Data-science version 4: its compile and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v4/version.hpp"

DATA_SCIENCE_NODE_MODEL_V4_RECORDS(, 4, vob::data_science::v4::Model);
DATA_SCIENCE_NODE_MODEL_VERSION(, vob::data_science::v4::Version::Room, vob::data_science::v4::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v4::Version, 4, vob::data_science::v4::policies::v4, vob::data_science::node_model_v4::Records<4, vob::data_science::v4::Model>>);
