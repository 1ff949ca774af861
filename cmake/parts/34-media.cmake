# The request/response engine of the media families (src/vob/media) and the media-insights
# family (src/vob/media_insights, declared with the family cores): records, envelope, dispatch,
# upgrade, the version 4-5 graph, requests and responses.
vob_library(media DEPENDS base json proto models validation version_frame)
vob_test(media DEPENDS media)
vob_test(media_insights DEPENDS media_insights)
# The media-insights compute versions, and what each compiles once: its records' JSON, two
# versions to a slice, and its code on the shared graph, in graph/graph.cpp.
vob_version_instances(media_insights NAME version PER_SLICE 2
  INCLUDE vob/media_insights/records.hpp
  JSON "vob::media_insights::records::MediaInsightsCompute<{N}>" "vob::media_insights::records::CreateMediaInsights<{N}>"
  CODE "vob::media_insights::graph::GraphCode<{N}>")
