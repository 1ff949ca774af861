# The request/response engine of the media families (src/vob/media) and the media-insights
# family (src/vob/media_insights, declared with the family cores): records, envelope, dispatch,
# upgrade, the version 4-5 graph, requests and responses.
vob_library(media DEPENDS base json proto models validation version_frame)
vob_test(media DEPENDS media)
vob_test(media_insights DEPENDS media_insights)
