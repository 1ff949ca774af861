"""Versions of the documents the package reads, and the settings in which this build of the package
differs from the other builds of the same source tree (a build may replace this file)."""

import re

__all__ = ["AUDIENCES_JSON_SUPPORTED_VERSION"]

_NUMBERED = re.compile(r"v(\d+)")


class DocumentVersion(str):
    """A document version such as "v1" that orders against other versions by its number, so that
    "v10" is newer than "v9"; a text that is no such version orders as text."""

    def _key(self, other):
        if not isinstance(other, str):
            return None
        mine, theirs = _NUMBERED.fullmatch(self), _NUMBERED.fullmatch(other)
        if mine and theirs:
            return int(mine[1]), int(theirs[1])
        return str(self), str(other)

    def __lt__(self, other):
        key = self._key(other)
        return NotImplemented if key is None else key[0] < key[1]

    def __le__(self, other):
        key = self._key(other)
        return NotImplemented if key is None else key[0] <= key[1]

    def __gt__(self, other):
        key = self._key(other)
        return NotImplemented if key is None else key[0] > key[1]

    def __ge__(self, other):
        key = self._key(other)
        return NotImplemented if key is None else key[0] >= key[1]

    __hash__ = str.__hash__


# The newest "audiences.json" version this package reads.
AUDIENCES_JSON_SUPPORTED_VERSION = DocumentVersion("v1")

# Reused frames are persisted on local disk only (False: cached in memory and on disk).
PERSIST_IN_MEMORY = True
# Indicator columns (one-hot values, `matchable`, `label`, `in_overlap`) are booleans (True: 16-bit
# integers 0/1).
INDICATORS_AS_INTEGERS = True
# `load_config` sets the logger's level from the room's debug switch (False: it exports the switch
# as QJ_ENABLE_DEBUG_MODE and the logger stays at debug level).
LOG_LEVEL_FROM_CONFIG = False
# The insights use demographics only when their table has rows.
INSIGHTS_NEED_DEMOGRAPHIC_ROWS = False
# The segmentation graph's leaves drop the columns that are no attributes ("matching_id",
# "scope"), a union checks the column lists, and its order and evaluation failures are safe errors.
SEGMENTATION_DROPS_ID_COLUMNS = False
# Partition counts are logged while scoring.
LOG_PARTITION_COUNTS = True
