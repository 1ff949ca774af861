// Data-science version 14: its compile and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v14/version.hpp"

DATA_SCIENCE_NODE_MODEL_VERSION(, vob::data_science::v14::Version::Room, vob::data_science::v14::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v14::Version, 14, vob::data_science::v14::policies::v14>);
