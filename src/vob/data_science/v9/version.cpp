// Data-science version 9: its compile and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v9/version.hpp"

DATA_SCIENCE_NODE_MODEL_VERSION(, vob::data_science::v9::Version::Room, vob::data_science::v9::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v9::Version, 9, vob::data_science::node_model::policies::v9>);
