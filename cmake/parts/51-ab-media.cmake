# The RA-vazev family core (src/vob/ab_media, declared with the family cores): records of compute
# versions 0 to 7 (vN/version.hpp: a policy row each), the room envelope, requests and responses.
vob_test(ab_media DEPENDS ab_media)
