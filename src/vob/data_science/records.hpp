// The records of every data-science version, by number (records/by_number.hpp: records::Records<N>,
// Room<N>, Commit<N>, Context<N>), declared for every file that holds them.
//
// What each version's records compile (their copying, moving and destroying, their compile and
// upgrade, their JSON) is compiled once, in the slice of its version (records/slice<N>.cpp), and
// only declared here, so that the files holding the rooms of every version merely call it. One
// version to a slice: a slice of one version takes a Release compiler process to 510 to 570 MB, and
// a second version adds about 100 MB.
#pragma once

#include "vob/data_science/records/by_number.hpp"
#include "vob/version_frame/json_instances.hpp"

// Compiled once, version N in records/slice<N>.cpp.
namespace vob::data_science {
extern template struct node_model_v4::Room<4, node_model_v4::Model>;
extern template struct node_model::commit::CommitCompileContextOf<node_model_v4::Commit<4, node_model_v4::Model>>;
extern template struct node_model_v4::Records<4, node_model_v4::Model>;

extern template struct node_model_v4::Room<5, node_model_v4::Model>;
extern template struct node_model::commit::CommitCompileContextOf<node_model_v4::Commit<5, node_model_v4::Model>>;
extern template struct node_model_v4::Records<5, node_model_v4::Model>;

extern template struct node_model_v4::Room<6, node_model_v6::Model>;
extern template struct node_model::commit::CommitCompileContextOf<node_model_v4::Commit<6, node_model_v6::Model>>;
extern template struct node_model_v4::Records<6, node_model_v6::Model>;

extern template struct node_model_v4::Room<7, node_model_v6::Model>;
extern template struct node_model::commit::CommitCompileContextOf<node_model_v4::Commit<7, node_model_v6::Model>>;
extern template struct node_model_v4::Records<7, node_model_v6::Model>;

extern template struct node_model_v4::Room<8, node_model_v6::Model>;
extern template struct node_model::commit::CommitCompileContextOf<node_model_v4::Commit<8, node_model_v6::Model>>;
extern template struct node_model_v4::Records<8, node_model_v6::Model>;

extern template struct node_model::data_room::DataScienceDataRoom<9>;
extern template struct node_model::commit::CommitCompileContextOf<node_model::commit::DataScienceCommit<9>>;
extern template struct node_model::Records<9>;

extern template struct node_model::data_room::DataScienceDataRoom<10>;
extern template struct node_model::commit::CommitCompileContextOf<node_model::commit::DataScienceCommit<10>>;
extern template struct node_model::Records<10>;

extern template struct node_model::data_room::DataScienceDataRoom<11>;
extern template struct node_model::commit::CommitCompileContextOf<node_model::commit::DataScienceCommit<11>>;
extern template struct node_model::Records<11>;

extern template struct node_model::data_room::DataScienceDataRoom<12>;
extern template struct node_model::commit::CommitCompileContextOf<node_model::commit::DataScienceCommit<12>>;
extern template struct node_model::Records<12>;

extern template struct node_model::data_room::DataScienceDataRoom<13>;
extern template struct node_model::commit::CommitCompileContextOf<node_model::commit::DataScienceCommit<13>>;
extern template struct node_model::Records<13>;

extern template struct node_model::data_room::DataScienceDataRoom<14>;
extern template struct node_model::commit::CommitCompileContextOf<node_model::commit::DataScienceCommit<14>>;
extern template struct node_model::Records<14>;

extern template struct node_model::data_room::DataScienceDataRoom<15>;
extern template struct node_model::commit::CommitCompileContextOf<node_model::commit::DataScienceCommit<15>>;
extern template struct node_model::Records<15>;

extern template struct node_model::data_room::DataScienceDataRoom<16>;
extern template struct node_model::commit::CommitCompileContextOf<node_model::commit::DataScienceCommit<16>>;
extern template struct node_model::Records<16>;
}  // namespace vob::data_science

VOB_JSON_EXTERN(vob::data_science::records::Room<4>);
VOB_JSON_EXTERN(vob::data_science::records::Commit<4>);
VOB_JSON_EXTERN(vob::data_science::records::Room<5>);
VOB_JSON_EXTERN(vob::data_science::records::Commit<5>);
VOB_JSON_EXTERN(vob::data_science::records::Room<6>);
VOB_JSON_EXTERN(vob::data_science::records::Commit<6>);
VOB_JSON_EXTERN(vob::data_science::records::Room<7>);
VOB_JSON_EXTERN(vob::data_science::records::Commit<7>);
VOB_JSON_EXTERN(vob::data_science::records::Room<8>);
VOB_JSON_EXTERN(vob::data_science::records::Commit<8>);
VOB_JSON_EXTERN(vob::data_science::records::Room<9>);
VOB_JSON_EXTERN(vob::data_science::records::Commit<9>);
VOB_JSON_EXTERN(vob::data_science::records::Room<10>);
VOB_JSON_EXTERN(vob::data_science::records::Commit<10>);
VOB_JSON_EXTERN(vob::data_science::records::Room<11>);
VOB_JSON_EXTERN(vob::data_science::records::Commit<11>);
VOB_JSON_EXTERN(vob::data_science::records::Room<12>);
VOB_JSON_EXTERN(vob::data_science::records::Commit<12>);
VOB_JSON_EXTERN(vob::data_science::records::Room<13>);
VOB_JSON_EXTERN(vob::data_science::records::Commit<13>);
VOB_JSON_EXTERN(vob::data_science::records::Room<14>);
VOB_JSON_EXTERN(vob::data_science::records::Commit<14>);
VOB_JSON_EXTERN(vob::data_science::records::Room<15>);
VOB_JSON_EXTERN(vob::data_science::records::Commit<15>);
VOB_JSON_EXTERN(vob::data_science::records::Room<16>);
VOB_JSON_EXTERN(vob::data_science::records::Commit<16>);
