# Data science (src/vob/data_science): envelopes, dispatch, upgrade chaining, commit contexts and
# history pins, the building steps and node records every version shares, the node models and
# the versions.
vob_library(data_science DEPENDS base json proto models validation resources version_frame)

# The data-science versions (vN/), and what each version's records compile (their copying, moving
# and destroying, their compile and upgrade, their JSON), once, one version to a slice (the
# reason, with its figures, is in cmake/version_instances.cmake). The versions before 9 are built
# on the node models of versions 4 and 6, those from 9 on on that of version 9:
# records/by_number.hpp picks a version's records by the ranges' first versions written here
# (node_model_v4_from, node_model_from).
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

# The tests, one executable each (tests/cpp/<dir>/), split by what they test so that they build
# and run side by side:
# the core: envelopes, dispatch, upgrade chaining, commit contexts, history pins, shared steps;
vob_test(data_science DEPENDS data_science)
# the node records every version reuses (nodes, leaves, sinks, participants, enclave specifications);
vob_test(data_science_records DEPENDS data_science)
# versions 4 to 8: the node models of versions 4 and 6, records, policies, upgrades up to version 9;
vob_test(data_science_v4_8 DEPENDS data_science)
# the version 9 node model and node compiler, the version 9 and 10 rooms and commits;
vob_test(data_science_v9 DEPENDS data_science)
# versions 11 to 14: records, node compiler policies and upgrades;
vob_test(data_science_v11_14 DEPENDS data_science)
# versions 15 and 16: records, policies with the Snowflake import, the upgrade from version 15.
vob_test(data_science_v16 DEPENDS data_science)
