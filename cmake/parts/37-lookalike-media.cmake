# The lookalike-media family (src/vob/lookalike_media): records, envelopes, creation, the compute
# graph of every compute version, requests and responses.
vob_library(lookalike_media DEPENDS base json proto models validation resources media version_frame)
vob_test(lookalike_media DEPENDS lookalike_media)
# The compute versions (v3/compute/v<N>/) and what each compiles once: its records' JSON, two
# versions to a slice, and its code on the lookalike graph, in graph/graph.cpp; and the room
# versions: the flat rooms (v<N>/, whose records' JSON the envelope's source files compile) with
# the graph's code of each, and room version 3 (v3/), the envelope around a computation.
vob_version_instances(lookalike_media NAME version VERSIONS_IN v3/compute PER_SLICE 2
  INCLUDE vob/lookalike_media/records.hpp
  JSON "vob::lookalike_media::records::LookalikeMediaDcrCompute<{N}>"
       "vob::lookalike_media::records::CreateLookalikeMediaDcrCompute<{N}>"
  CODE "vob::lookalike_media::graph::GraphCode<{N}>")
vob_version_instances(lookalike_media NAME room ENVELOPE 3
  CODE "vob::lookalike_media::graph::RoomGraphCode<{N}>")
