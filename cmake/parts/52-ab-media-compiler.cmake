# The compiler of RA-vazev rooms of every compute version (src/vob/ab_media/compiler, built into
# vob_ab_media with the family core) and its tests.
vob_test(ab_media_compiler DEPENDS ab_media)
