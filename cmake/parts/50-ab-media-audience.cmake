# The RA-vazev audience model (src/vob/ab_media/audience, part of vob_ab_media): audience
# records on the JSON layer, the dependency graph and the parameter payloads.
target_link_libraries(vob_ab_media PUBLIC vob_json)
vob_test(ab_media_audience DEPENDS ab_media)
