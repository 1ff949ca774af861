"""Fixtures of the data-science enclave script tests."""

import pytest

from ds_enclave import ScriptEnclave


@pytest.fixture
def script_enclave(tmp_path):
    return ScriptEnclave(tmp_path / "enclave")
