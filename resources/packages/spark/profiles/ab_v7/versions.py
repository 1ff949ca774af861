"""Versions of the documents the package reads, and the settings in which this build of the package
differs from the other builds of the same source tree (a build may replace this file)."""

__all__ = ["AUDIENCES_JSON_SUPPORTED_VERSION"]

# The newest "audiences.json" version this package reads.
AUDIENCES_JSON_SUPPORTED_VERSION = "v1"

# Reused frames are persisted on local disk only (False: cached in memory and on disk).
PERSIST_IN_MEMORY = False
# Indicator columns (one-hot values, `matchable`, `label`, `in_overlap`) are booleans (True: 16-bit
# integers 0/1).
INDICATORS_AS_INTEGERS = False
# `load_config` sets the logger's level from the room's debug switch (False: it exports the switch
# as QJ_ENABLE_DEBUG_MODE and the logger stays at debug level).
LOG_LEVEL_FROM_CONFIG = True
# The insights use demographics only when their table has rows.
INSIGHTS_NEED_DEMOGRAPHIC_ROWS = True
# The segmentation graph's leaves drop the columns that are no attributes ("matching_id",
# "scope"), a union checks the column lists, and its order and evaluation failures are safe errors.
SEGMENTATION_DROPS_ID_COLUMNS = True
# Partition counts are logged while scoring.
LOG_PARTITION_COUNTS = False
