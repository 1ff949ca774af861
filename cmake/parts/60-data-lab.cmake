# Data labs (src/vob/data_lab): records and envelope of every compute version, creation, compile
# dispatch, the statistics graph of every version, the enclave-specification update and the
# compatibility checks against the media rooms (which use the media families).
vob_library(data_lab DEPENDS base json proto models validation resources media version_frame media_insights lookalike_media ab_media)
vob_test(data_lab DEPENDS data_lab)
# The data-lab compute versions, and what each compiles once: its records' JSON, four versions to
# a slice, and its code on the statistics graph, in graph/graph.cpp.
vob_version_instances(data_lab NAME version PER_SLICE 4
  INCLUDE vob/data_lab/records.hpp
  JSON "vob::data_lab::records::DataLabCompute<{N}>" "vob::data_lab::records::CreateDataLabCompute<{N}>"
  CODE "vob::data_lab::graph::GraphCode<{N}>")
