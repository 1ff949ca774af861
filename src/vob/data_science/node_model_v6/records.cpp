// The JSON of the node records that version 6 declared and the version 9 node model reuses,
// compiled here once rather than in each node model's nodes.cpp.
#include "vob/data_science/node_model_v6/records.hpp"

VOB_JSON_INSTANTIATE(vob::data_science::node_model_v6::PreviewComputationNode);
VOB_JSON_INSTANTIATE(vob::data_science::node_model_v6::AwsConfig);
VOB_JSON_INSTANTIATE(vob::data_science::node_model_v6::DatasetSinkComputationNode);
