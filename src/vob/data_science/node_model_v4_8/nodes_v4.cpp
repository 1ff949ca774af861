/*
 * Compiles the JSON reading and writing of NodeV2 and its commit kind once.
 */
#include "vob/data_science/node_model_v4_8/nodes_v4.hpp"

VOB_JSON_INSTANTIATE(vob::data_science::node_model_v4_8::NodeV2);
VOB_JSON_INSTANTIATE(vob::data_science::node_model_v4_8::DataScienceCommitKindV2);
