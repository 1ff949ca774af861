/*
 * Compiles the JSON reading and writing of NodeV9 once, for every node-model version.
 */
#include "vob/data_science/node_model/nodes.hpp"

VOB_JSON_INSTANTIATE(vob::data_science::node_model::NodeV9);
