"""Fixtures of the media-insights version 0 to 3 enclave tests."""

import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# One thread per model fit: the tests share a busy machine.
os.environ.setdefault("OMP_NUM_THREADS", "1")

from mio_layout import archive_files  # noqa: E402
from support.packages import import_fresh  # noqa: E402
from support.sandbox import require_namespaces  # noqa: E402
from support.standins import install_kelvarion_util  # noqa: E402


@pytest.fixture(scope="session")
def site(tmp_path_factory):
    directory = tmp_path_factory.mktemp("site")
    install_kelvarion_util(directory)
    return directory


@pytest.fixture(scope="session")
def packages(tmp_path_factory, site):
    """`packages(version)`: that version's package imported in this process from its sources."""
    loaded = {}

    def load(version):
        if version not in loaded:
            root = tmp_path_factory.mktemp(f"mi_v{version}")
            for name, data in archive_files(version).items():
                target = root / "qj_media_dcr" / name
                target.parent.mkdir(parents=True, exist_ok=True)
                target.write_bytes(data)
            loaded[version] = root
        return import_fresh("qj_media_dcr", [loaded[version], site])

    return load


@pytest.fixture(scope="session")
def namespaces():
    require_namespaces()
