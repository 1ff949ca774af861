/*
 * Instantiates once the JSON code that nodes.hpp declares extern.
 */
#include "vob/data_science/node_model_v4/nodes.hpp"

VOB_JSON_INSTANTIATE(vob::data_science::node_model_v4::NodeV2);
VOB_JSON_INSTANTIATE(vob::data_science::node_model_v4::DataScienceCommitKindV2);
