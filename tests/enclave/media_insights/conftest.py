"""Fixtures of the media-insights enclave tests: the package imported from its committed version 5
archive, and the pipeline tests' local-mode Spark session for the in-process tests."""

import os
import sys
import tarfile

import pytest

from pipeline_fixtures.fixtures import spark  # noqa: F401  one local Spark session per module
from support.packages import import_fresh

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# One thread per model fit: the tests share a busy machine, where many threads slow training down.
os.environ.setdefault("OMP_NUM_THREADS", "1")


@pytest.fixture(scope="session")
def mdcr(tmp_path_factory):
    """The package `qj_media_dcr` of the committed version 5 archive."""
    from mi_room import archive

    directory = tmp_path_factory.mktemp("package")
    with tarfile.open(archive(5)) as opened:
        # Python before 3.11.4 has no extraction filters; the archives are our own.
        opened.extractall(directory, **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
    return import_fresh("qj_media_dcr", [directory])
