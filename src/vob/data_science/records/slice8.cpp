// The records of data-science version 8: their copying, moving and destroying, their compile
// and upgrade, and their JSON, compiled once.
#include "vob/data_science/records/by_number.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science {
template struct node_model_v4::Room<8, node_model_v6::Model>;
template struct node_model::commit::CommitCompileContextOf<node_model_v4::Commit<8, node_model_v6::Model>>;
template struct node_model_v4::Records<8, node_model_v6::Model>;
}  // namespace vob::data_science

VOB_JSON_INSTANTIATE(vob::data_science::records::Room<8>);
VOB_JSON_INSTANTIATE(vob::data_science::records::Commit<8>);
