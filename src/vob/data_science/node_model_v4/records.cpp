// The JSON of the node records that version 4 declared and every node model reuses, compiled here
// once rather than in each node model's nodes.cpp.
#include "vob/data_science/node_model_v4/records.hpp"

VOB_JSON_INSTANTIATE(vob::data_science::node_model_v4::LeafNodeV2);
VOB_JSON_INSTANTIATE(vob::data_science::node_model_v4::SqliteComputationNode);
VOB_JSON_INSTANTIATE(vob::data_science::node_model_v4::PostComputationNode);
