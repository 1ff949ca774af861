// The JSON of the node records that the node models of versions 6 and 9 read (preview, dataset sink, connectors),
// compiled here once rather than in each node model's nodes.cpp.
#include "vob/data_science/shared/records/preview_sink_connectors.hpp"

VOB_JSON_INSTANTIATE(vob::data_science::shared::PreviewComputationNode);
VOB_JSON_INSTANTIATE(vob::data_science::shared::AwsConfig);
VOB_JSON_INSTANTIATE(vob::data_science::shared::DatasetSinkComputationNode);
