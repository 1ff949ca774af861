# The lookalike-media family (src/vob/lookalike_media, declared with the family cores): records,
# envelopes, creation, the compute graph of compute versions 1 to 3, requests and responses.
vob_test(lookalike_media DEPENDS lookalike_media)
# What every compute version (v3/compute/v<N>/) compiles once: its records' JSON, two versions to
# a slice, and its code on the lookalike graph, in graph/graph.cpp; and the graph's code of every
# flat room version (v<N>/: 0 to 2, whose records' JSON the envelope's source files compile).
vob_version_instances(lookalike_media NAME version VERSIONS_IN v3/compute PER_SLICE 2
  INCLUDE vob/lookalike_media/records.hpp
  JSON "vob::lookalike_media::records::LookalikeMediaDcrCompute<{N}>"
       "vob::lookalike_media::records::CreateLookalikeMediaDcrCompute<{N}>"
  CODE "vob::lookalike_media::graph::GraphCode<{N}>")
vob_version_instances(lookalike_media NAME room
  CODE "vob::lookalike_media::graph::RoomGraphCode<{N}>")
