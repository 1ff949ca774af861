# The media-insights family (src/vob/media_insights, declared with the family cores): records,
# envelope, dispatch and upgrade.
vob_test(media_insights DEPENDS media_insights)
