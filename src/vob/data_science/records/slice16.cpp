// The records of data-science version 16: their copying, moving and destroying, their compile
// and upgrade, and their JSON, compiled once.
#include "vob/data_science/records/by_number.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science {
template struct node_model::data_room::DataScienceDataRoom<16>;
template struct node_model::commit::CommitCompileContextOf<node_model::commit::DataScienceCommit<16>>;
template struct node_model::Records<16>;
}  // namespace vob::data_science

VOB_JSON_INSTANTIATE(vob::data_science::records::Room<16>);
VOB_JSON_INSTANTIATE(vob::data_science::records::Commit<16>);
