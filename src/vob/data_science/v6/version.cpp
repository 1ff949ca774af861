// Data-science version 6: its compile and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v6/version.hpp"

DATA_SCIENCE_NODE_MODEL_VERSION(, vob::data_science::v6::Version::Room, vob::data_science::v6::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v6::Version, 6, vob::data_science::v6::policies::v6, vob::data_science::node_model_v4::Records<6, vob::data_science::v6::Model>>);
