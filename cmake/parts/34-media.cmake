# What the media families share (src/vob/media): the entry points, the request/response engine,
# the graph layer, the compiled room, the shared compute record and model-evaluation settings.
vob_library(media DEPENDS base json proto models validation version_frame)
vob_test(media DEPENDS media)
