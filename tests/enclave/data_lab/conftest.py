"""Fixtures of the data-lab enclave tests: both package builds imported in this process (with the
API module and the utility package's stand-in), and one local Spark session per test module."""

import os
import sys

import pytest

from pipeline_fixtures.fixtures import spark  # noqa: F401  one local Spark session per module
from support.packages import import_fresh

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from dl_world import API_ARCHIVE, STANDINS, package_archive, unpack  # noqa: E402


@pytest.fixture(scope="session")
def builds(tmp_path_factory):
    """Build name ("v15", "v13") -> the package `qj_media_dcr` of its committed archive. Each
    build keeps working after the other is imported: every submodule is loaded at import."""
    packages = {}
    for build in ("v15", "v13"):
        directory = tmp_path_factory.mktemp(f"package_{build}")
        unpack(package_archive(build), directory)
        unpack(API_ARCHIVE, directory)
        packages[build] = import_fresh("qj_media_dcr", [directory, STANDINS])
    return packages
