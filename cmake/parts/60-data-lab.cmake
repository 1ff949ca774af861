# Data labs (src/vob/data_lab, declared with the family cores): records and envelope of every
# compute version, creation, compile dispatch, the statistics graph of every version, the
# enclave-specification update and the compatibility checks against the media rooms.
vob_test(data_lab DEPENDS data_lab)
# The data-lab compute versions, and what each compiles once: its records' JSON, four versions to
# a slice, and its code on the statistics graph, in graph/graph.cpp.
vob_version_instances(data_lab NAME version PER_SLICE 4
  INCLUDE vob/data_lab/records.hpp
  JSON "vob::data_lab::records::DataLabCompute<{N}>" "vob::data_lab::records::CreateDataLabCompute<{N}>"
  CODE "vob::data_lab::graph::GraphCode<{N}>")
