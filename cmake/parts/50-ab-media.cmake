# The RA-vazev family core (src/vob/ab_media, declared with the family cores): records of every
# compute version (vN/version.hpp: a policy row each), the room envelope, requests and responses.
vob_test(ab_media DEPENDS ab_media)
# The compute versions, and what each compiles once: its records' JSON, two versions to a slice.
vob_version_instances(ab_media NAME version PER_SLICE 2
  INCLUDE vob/ab_media/records.hpp
  JSON "vob::ab_media::records::AbMediaComputeRecord<{N}>" "vob::ab_media::records::CreateAbMediaRecord<{N}>")
