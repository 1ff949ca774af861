// The JSON of the computation records the node models share, compiled here once rather than in
// each node model's nodes.cpp.
#include "vob/data_science/shared/records/matching.hpp"
#include "vob/data_science/shared/records/s3_sink.hpp"
#include "vob/data_science/shared/records/scripting.hpp"
#include "vob/data_science/shared/records/sql.hpp"
#include "vob/data_science/shared/records/synthetic.hpp"

VOB_JSON_INSTANTIATE(vob::data_science::shared::SqlComputationNode);
VOB_JSON_INSTANTIATE(vob::data_science::shared::SyntheticDataComputationNode);
VOB_JSON_INSTANTIATE(vob::data_science::shared::S3SinkComputationNode);
VOB_JSON_INSTANTIATE(vob::data_science::shared::MatchingComputationNode);
VOB_JSON_INSTANTIATE(vob::data_science::shared::ScriptingComputationNode);
