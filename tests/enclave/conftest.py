"""Fixtures of the enclave script tests: the stand-in wheels, a throwaway enclave per
test, and the shared validation environment, built once (see env_sandbox)."""

import importlib.util
import shutil
from pathlib import Path

import pytest

from env_sandbox import ENV_CREATION, SCRIPTS, Enclave, create_environment
from support.sandbox import require_namespaces
from support.standins import build_validation_wheels


@pytest.fixture(scope="session")
def wheels(tmp_path_factory) -> Path:
    """A directory holding a stand-in wheel of the validation package for every pin."""
    return build_validation_wheels(tmp_path_factory.mktemp("wheels"))


@pytest.fixture(scope="session")
def sandbox(wheels) -> Path:
    require_namespaces()
    if not shutil.which("zstd"):
        pytest.skip("needs zstd, which the environment scripts compress with")
    return wheels


@pytest.fixture
def enclave(tmp_path, sandbox) -> Enclave:
    return Enclave(tmp_path / "root", sandbox)


@pytest.fixture(scope="session")
def validation_environment(tmp_path_factory, sandbox) -> Path:
    """The output of the shared validation environment's creation node, built once from
    the newest pin: custom_environment.tar.zst and report.json."""
    enclave = Enclave(tmp_path_factory.mktemp("env") / "root", sandbox)
    created = create_environment(enclave, SCRIPTS / "validation" / "v15" / "requirements.txt")
    assert created.returncode == 0, created.stderr
    return enclave.path("/output")


@pytest.fixture(scope="session")
def creation():
    """The environment-creation script loaded as a module, for its requirements check."""
    spec = importlib.util.spec_from_file_location("env_creation", ENV_CREATION)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module
