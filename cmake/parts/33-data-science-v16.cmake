# Data-science versions 15 and 16: their records, node compiler policies (src/vob/data_science/v15
# and v16) with the Snowflake import, and the upgrade from version 15.
vob_test(data_science_v16 DEPENDS data_science)
