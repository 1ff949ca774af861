// The records of data-science version 12: their copying, moving and destroying, their compile
// and upgrade, and their JSON, compiled once.
#include "vob/data_science/records/by_number.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science {
template struct node_model::data_room::DataScienceDataRoom<12>;
template struct node_model::commit::CommitCompileContextOf<node_model::commit::DataScienceCommit<12>>;
template struct node_model::Records<12>;
}  // namespace vob::data_science

VOB_JSON_INSTANTIATE(vob::data_science::records::Room<12>);
VOB_JSON_INSTANTIATE(vob::data_science::records::Commit<12>);
