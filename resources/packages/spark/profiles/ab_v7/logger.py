"""The package's one logger, "qj-media-dcr": info level (debug in debug mode), to standard output."""

import logging
import sys

LOGGER_NAME = "qj-media-dcr"
FORMAT = "%(asctime)s - %(name)s - %(levelname)s: %(message)s"
DATE_FORMAT = "%Y-%m-%d %H:%M:%S"

_logger = logging.getLogger(LOGGER_NAME)
_logger.setLevel(logging.INFO)
_logger.propagate = False
for _handler in list(_logger.handlers):
    _logger.removeHandler(_handler)
_stream = logging.StreamHandler(sys.stdout)
_stream.setFormatter(logging.Formatter(FORMAT, datefmt=DATE_FORMAT))
_logger.addHandler(_stream)


def get_logger() -> logging.Logger:
    return _logger
