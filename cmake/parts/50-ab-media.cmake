# The RA-vazev family (src/vob/ab_media): records of every compute version (vN/version.hpp: a
# policy row each), the room envelope, requests and responses; the compiler every compute version
# shares (compiler/) and the audience model (audience/: audience records, the dependency graph,
# the parameter payloads). One test executable for each of the three.
vob_library(ab_media DEPENDS base json proto models validation resources media version_frame)
vob_test(ab_media DEPENDS ab_media)
vob_test(ab_media_compiler DEPENDS ab_media)
vob_test(ab_media_audience DEPENDS ab_media)
# The compute versions, and what each compiles once: its records' JSON, two versions to a slice.
vob_version_instances(ab_media NAME version PER_SLICE 2
  INCLUDE vob/ab_media/records.hpp
  JSON "vob::ab_media::records::AbMediaComputeRecord<{N}>" "vob::ab_media::records::CreateAbMediaRecord<{N}>")
