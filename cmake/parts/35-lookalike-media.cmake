# The lookalike-media family (src/vob/lookalike_media, declared with the family cores): records,
# envelopes, creation, the compute graph of compute versions 1 to 3, requests and responses.
vob_test(lookalike_media DEPENDS lookalike_media)
