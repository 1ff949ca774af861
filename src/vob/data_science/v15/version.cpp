// Data-science version 15: its compile, its upgrade and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v15/version.hpp"

DATA_SCIENCE_NODE_MODEL_RECORDS(, 15);
DATA_SCIENCE_NODE_MODEL_VERSION(, vob::data_science::v15::Version::Room, vob::data_science::v15::Version::Commit,
                                vob::data_science::node_model::NodeModelVersion<vob::data_science::v15::Version, 15, vob::data_science::v15::policies::v15>);
DATA_SCIENCE_NODE_MODEL_RENAMING_UPGRADE(, 15);
