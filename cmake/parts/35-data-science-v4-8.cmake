# Data-science versions 4 to 8: their node models and records (sources under
# src/vob/data_science/v4 to v8, part of vob_data_science) and the upgrades up to version 9.
vob_test(data_science_v4_8 DEPENDS data_science)
