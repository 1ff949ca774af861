"""The package logger: INFO to standard error, or DEBUG with the resident set size in debug mode."""

import logging
import os
import sys

LOGGER_NAME = "qj-media-dcr"
DEBUG_MODE_VARIABLE = "QJ_ENABLE_DEBUG_MODE"
_DATE_FORMAT = "%Y-%m-%d %H:%M:%S"
_DEBUG_FORMAT = "%(asctime)s - %(name)s - RSS: %(rss_size_mb)s MB - %(levelname)s: %(message)s"
_PLAIN_FORMAT = "%(asctime)s - %(name)s - %(levelname)s: %(message)s"

_logger = None


def debug_mode():
    return os.environ.get(DEBUG_MODE_VARIABLE) == "true"


def _resident_set_size_mb():
    try:
        with open("/proc/self/statm") as statm:
            pages = int(statm.read().split()[1])
    except OSError:
        return "N/A"
    return pages * 4 / 1000


class DebugInfoFilter(logging.Filter):
    """Adds the resident set size of the process to every record."""

    def filter(self, record):
        record.rss_size_mb = _resident_set_size_mb()
        return True


def configure_logger():
    """(Re)configures the package logger from the debug-mode variable."""
    global _logger
    logger = logging.getLogger(LOGGER_NAME)
    for handler in list(logger.handlers):
        logger.removeHandler(handler)
    for old in list(logger.filters):
        logger.removeFilter(old)
    handler = logging.StreamHandler(sys.stderr)
    if debug_mode():
        logger.setLevel(logging.DEBUG)
        handler.setFormatter(logging.Formatter(_DEBUG_FORMAT, _DATE_FORMAT))
        handler.addFilter(DebugInfoFilter())
    else:
        logger.setLevel(logging.INFO)
        handler.setFormatter(logging.Formatter(_PLAIN_FORMAT, _DATE_FORMAT))
    logger.addHandler(handler)
    logger.propagate = False
    _logger = logger
    return logger


def get_logger():
    return _logger if _logger is not None else configure_logger()


def _quote(name):
    return '"' + name.replace('"', '""') + '"'


def showtable(cursor, table, limit=None):
    """Logs the row count and the rows of a table in a framed text table (DEBUG level)."""
    logger = get_logger()
    if not logger.isEnabledFor(logging.DEBUG):
        return
    count = cursor.execute(f"SELECT COUNT(*) FROM {_quote(table)}").fetchone()[0]
    query = f"SELECT * FROM {_quote(table)}" + (" LIMIT ?" if limit is not None else "")
    rows = cursor.execute(query, (limit,) if limit is not None else ()).fetchall()
    header = [column[0] for column in cursor.description]
    cells = [header] + [["NULL" if value is None else str(value) for value in row] for row in rows]
    widths = [max(len(row[i]) for row in cells) for i in range(len(header))]
    rule = "+" + "+".join("-" * (width + 2) for width in widths) + "+"
    lines = [rule]
    for number, row in enumerate(cells):
        lines.append("| " + " | ".join(cell.ljust(width) for cell, width in zip(row, widths)) + " |")
        if number == 0:
            lines.append(rule)
    lines.append(rule)
    logger.debug("Table %s (%d rows):\n%s", table, count, "\n".join(lines))
