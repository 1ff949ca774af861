# The data-science core: envelopes, dispatch, upgrade chaining, commit contexts and history pins,
# and the building steps every data-science version shares.
vob_test(data_science DEPENDS data_science)

# The data-science versions (vN/), and what each version's records compile (their copying, moving
# and destroying, their compile and upgrade, their JSON), once, one version to a slice (a slice of
# one version takes a Release compiler process to 510 to 570 MB; a second version adds about
# 100 MB). The versions before 9 are built on the node models of versions 4 and 6, those from 9 on
# on that of version 9: records/by_number.hpp picks a version's records by the ranges' first
# versions written here (node_model_v4_from, node_model_from).
vob_version_instances(data_science NAME version PER_SLICE 1
  INCLUDE vob/data_science/records/by_number.hpp
  JSON "vob::data_science::records::Room<{N}>" "vob::data_science::records::Commit<{N}>"
  RANGE node_model_v4 FROM 4
  CLASSES "vob::data_science::node_model_v4::Room<{N}, vob::data_science::records::ModelOf<{N}>>"
          "vob::data_science::node_model::commit::CommitCompileContextOf<vob::data_science::node_model_v4::Commit<{N}, vob::data_science::records::ModelOf<{N}>>>"
          "vob::data_science::node_model_v4::Records<{N}, vob::data_science::records::ModelOf<{N}>>"
  RANGE node_model FROM 9
  CLASSES "vob::data_science::node_model::data_room::DataScienceDataRoom<{N}>"
          "vob::data_science::node_model::commit::CommitCompileContextOf<vob::data_science::node_model::commit::DataScienceCommit<{N}>>"
          "vob::data_science::node_model::Records<{N}>")
