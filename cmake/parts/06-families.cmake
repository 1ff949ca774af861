# The family cores. Each starts as the entry points the Python module calls; the family's
# versions, records and compilers grow in the same directory.
vob_library(data_science DEPENDS base json proto models validation resources version_frame)
vob_library(media_insights DEPENDS base json proto models validation resources media version_frame)
vob_library(lookalike_media DEPENDS base json proto models validation resources media version_frame)
vob_library(ab_media DEPENDS base json proto models validation resources media version_frame)
vob_library(data_lab DEPENDS base json proto models validation resources version_frame media_insights lookalike_media ab_media)

# vob_version_instances: every family's part (cmake/parts/3x-6x) states its versions with it.
include(${CMAKE_SOURCE_DIR}/cmake/version_instances.cmake)
