"""Fixtures of the lookalike-media enclave tests."""

import importlib
import sys

import pytest

from lm_enclave import ARCHIVE_ROOTS, STANDINS, pack_archive


@pytest.fixture(scope="session")
def package(tmp_path_factory):
    """The package of compute versions 1 and 2 imported in this process (with the stand-in of the
    platform's utility package), for its pure functions."""
    root = tmp_path_factory.mktemp("lm_package")
    for name, data in pack_archive.collect(ARCHIVE_ROOTS["v1"]).items():
        target = root / "qj_media_dcr" / name
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)
    sys.path[:0] = [str(root), str(STANDINS)]
    try:
        return importlib.import_module("qj_media_dcr")
    finally:
        sys.path.remove(str(root))
        sys.path.remove(str(STANDINS))
