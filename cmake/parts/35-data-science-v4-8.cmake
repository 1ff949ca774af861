# Data-science versions 4 to 8: their node models (src/vob/data_science/node_model_v4 and
# node_model_v6), records and policies, and the upgrades up to version 9.
vob_test(data_science_v4_8 DEPENDS data_science)
