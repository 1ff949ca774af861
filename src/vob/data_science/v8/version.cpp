// Data-science version 8: its compile and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v8/version.hpp"

DATA_SCIENCE_NODE_MODEL_VERSION(, vob::data_science::v8::Version::Room, vob::data_science::v8::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v8::Version, 8, vob::data_science::v8::policies::v8, vob::data_science::node_model_v4::Records<8, vob::data_science::v6::Model>>);
