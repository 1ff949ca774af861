// Data-science version 11: its compile and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v11/version.hpp"

DATA_SCIENCE_NODE_MODEL_VERSION(, vob::data_science::v11::Version::Room, vob::data_science::v11::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v11::Version, 11, vob::data_science::v11::policies::v11>);
