"""Fixtures of the enclave script tests: the stand-in wheels, a throwaway enclave per
test, and the shared validation environment, built once (see env_sandbox); the JVM options of the
tests' Spark drivers."""

import importlib.util
import os
import shutil
from pathlib import Path

import pytest

from env_sandbox import ENV_CREATION, SCRIPTS, Enclave, create_environment
from support import room_runner
from support.sandbox import require_namespaces
from support.standins import build_validation_wheels

# Every Spark driver of these tests, in this process and in the enclave containers (which get these
# variables, see support.sandbox), is a JVM that lives for seconds on tables of a few hundred rows.
# With the optimising JIT compiler it spends most of its CPU time compiling code that then runs a
# few times, and it starts garbage-collector threads for every core of the machine: the client
# compiler alone and the serial collector halve the CPU time of a driver (and of the launcher JVM
# that builds its command line). What the drivers compute does not change.
JVM_OPTIONS = "-XX:TieredStopAtLevel=1 -XX:+UseSerialGC"
os.environ.setdefault("SPARK_SUBMIT_OPTS", JVM_OPTIONS)
os.environ.setdefault("SPARK_LAUNCHER_OPTS", JVM_OPTIONS)


@pytest.fixture(scope="session", autouse=True)
def _working_directory(tmp_path_factory):
    """A scratch working directory for every enclave test of a pytest process, set before its first
    test can start a Spark driver: the driver's JVM keeps the directory it started in and hands it
    to every Python worker it starts later, and code running there writes into it (the Howso Engine
    persists a trainee it releases into the working directory). Set later, by the first test that
    needs it, a driver started earlier by the same process would keep the checkout."""
    with pytest.MonkeyPatch.context() as patch:
        patch.chdir(tmp_path_factory.mktemp("cwd"))
        yield


@pytest.fixture(scope="session", autouse=True)
def _environment_cache(tmp_path_factory):
    """Room runs of one pytest run share the outputs of their environment creation nodes (see
    support.room_runner): in the run's base directory, which all of its worker processes share."""
    base = tmp_path_factory.getbasetemp()
    if os.environ.get("PYTEST_XDIST_WORKER"):
        base = base.parent
    with pytest.MonkeyPatch.context() as patch:
        patch.setattr(room_runner, "ENVIRONMENT_CACHE", base / "environment-cache")
        yield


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
