"""The package's one logger, "qj-media-dcr": made on first use, always at debug level, to standard
error."""

import logging
import sys

LOGGER_NAME = "qj-media-dcr"
FORMAT = "%(asctime)s - %(name)s - %(levelname)s: %(message)s"
DATE_FORMAT = "%Y-%m-%d %H:%M:%S"

_logger = None


def get_logger() -> logging.Logger:
    global _logger
    if _logger is None:
        _logger = logging.getLogger(LOGGER_NAME)
        _logger.setLevel(logging.DEBUG)
        _logger.propagate = False
        for handler in list(_logger.handlers):
            _logger.removeHandler(handler)
        stream = logging.StreamHandler(sys.stderr)
        stream.setFormatter(logging.Formatter(FORMAT, datefmt=DATE_FORMAT))
        _logger.addHandler(stream)
    return _logger
