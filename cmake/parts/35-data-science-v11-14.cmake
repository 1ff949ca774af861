# Data-science versions 11 to 14: their records, node compiler policies (src/vob/data_science/v11
# .. v14) and upgrades.
vob_test(data_science_v11_14 DEPENDS data_science)
