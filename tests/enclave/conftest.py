"""Fixtures of the enclave script tests: the stand-in wheels, a throwaway enclave per
test, and the shared validation environment, built once (see env_sandbox)."""

import importlib.util
import shutil
import subprocess
from pathlib import Path

import pytest

from env_sandbox import (ENV_CREATION, PACKAGE_VERSIONS, SCRIPTS, STAND_IN, Enclave, build_wheel,
                         create_environment)


def _namespaces_work() -> bool:
    try:
        probe = subprocess.run(["unshare", "--map-root-user", "--mount", "true"],
                               capture_output=True, timeout=30)
    except (OSError, subprocess.SubprocessError):
        return False
    return probe.returncode == 0


@pytest.fixture(scope="session")
def wheels(tmp_path_factory) -> Path:
    """A directory holding a stand-in wheel of the validation package for every pin."""
    directory = tmp_path_factory.mktemp("wheels")
    for version in PACKAGE_VERSIONS:
        build_wheel(STAND_IN, "qj_validation", version, directory)
    return directory


@pytest.fixture(scope="session")
def sandbox(wheels) -> Path:
    if not (_namespaces_work() and shutil.which("zstd")):
        pytest.skip("needs user and mount namespaces (unshare) and zstd")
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
