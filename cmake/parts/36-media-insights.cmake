# The media-insights family (src/vob/media_insights): records, envelope, dispatch, upgrade, the
# graph of every compute version, requests and responses.
vob_library(media_insights DEPENDS base json proto models validation resources media version_frame)
vob_test(media_insights DEPENDS media_insights)
# The compute versions, and what each compiles once: its records' JSON, two versions to a slice,
# and its code on the shared graph, in graph/graph.cpp.
vob_version_instances(media_insights NAME version PER_SLICE 2
  INCLUDE vob/media_insights/records.hpp
  JSON "vob::media_insights::records::MediaInsightsCompute<{N}>" "vob::media_insights::records::CreateMediaInsights<{N}>"
  CODE "vob::media_insights::graph::GraphCode<{N}>")
