"""Fixtures of the version 16 enclave script tests: the data-science script enclave with the
stand-in of the Snowflake connector importable beside the maker's utility package."""

import shutil
import sys
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "data_science"))

from ds_enclave import ScriptEnclave  # noqa: E402


@pytest.fixture
def snowflake_enclave(tmp_path):
    enclave = ScriptEnclave(tmp_path / "enclave")
    shutil.copytree(HERE / "standins" / "snowflake", enclave.enclave.root / "ds_site" / "snowflake")
    return enclave
