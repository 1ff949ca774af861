# The version frame every room family is built on (src/vob/version_frame, header only): version
# lists over per-family traits, version-tagged envelopes, dispatch and the stepwise upgrade chain.
vob_library(version_frame DEPENDS base json)
vob_test(version_frame DEPENDS version_frame)
