// Data-science version 12: its compile and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v12/version.hpp"

DATA_SCIENCE_NODE_MODEL_VERSION(, vob::data_science::v12::Version::Room, vob::data_science::v12::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v12::Version, 12, vob::data_science::v12::policies::v12>);
