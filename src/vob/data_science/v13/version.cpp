// Data-science version 13: its compile and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v13/version.hpp"

DATA_SCIENCE_NODE_MODEL_VERSION(, vob::data_science::v13::Version::Room, vob::data_science::v13::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v13::Version, 13, vob::data_science::v13::policies::v13>);
