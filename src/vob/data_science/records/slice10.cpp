// The records of data-science version 10: their copying, moving and destroying, their compile
// and upgrade, and their JSON, compiled once.
#include "vob/data_science/records/by_number.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science {
template struct node_model::data_room::DataScienceDataRoom<10>;
template struct node_model::commit::CommitCompileContextOf<node_model::commit::DataScienceCommit<10>>;
template struct node_model::Records<10>;
}  // namespace vob::data_science

VOB_JSON_INSTANTIATE(vob::data_science::records::Room<10>);
VOB_JSON_INSTANTIATE(vob::data_science::records::Commit<10>);
