# Data-science versions 15 and 16: their records, the version 16 node compiler policy with its
# Snowflake import, and the version 15 policy and upgrade (sources under src/vob/data_science/v15
# and v16, part of vob_data_science).
vob_test(data_science_v16 DEPENDS data_science)
