# The models several families share (src/vob/models), declared on the JSON codec; they also check
# decoded attestation specifications (vob_proto, declared in 20-proto.cmake).
vob_library(models DEPENDS base json proto)
vob_test(models DEPENDS models)
