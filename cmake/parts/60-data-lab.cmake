# Data labs (src/vob/data_lab, declared with the family cores): records and envelope of compute
# versions 0 to 15, creation, compile dispatch, the statistics graph of every version, the
# enclave-specification update and the compatibility checks against the media rooms.
vob_test(data_lab DEPENDS data_lab)
