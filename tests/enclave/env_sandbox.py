"""Running the embedded environment and validation scripts for real, on this machine.

The scripts use the enclave container's fixed paths (/input, /output, /scratch, /tmp, /nix/store),
so each run gets a throwaway root (the shared sandbox of the tests, support.sandbox) with exactly
those directories, the enclave's interpreter at /opt/enclave/bin/python, and the stand-in wheels of
the validation package at /wheels, where pip finds them instead of a package index.
"""

import shutil
import subprocess
from pathlib import Path

from support.sandbox import Sandbox
from support.standins import PACKAGE_VERSIONS, build_wheel  # noqa: F401
from support.standins import QJ_VALIDATION as STAND_IN  # noqa: F401

REPO = Path(__file__).resolve().parents[2]
SCRIPTS = REPO / "resources" / "scripts"
ENV_CREATION = SCRIPTS / "env" / "env_creation.py"
ENV_ACTIVATION = SCRIPTS / "env" / "env_activation.sh"
RUNNER = SCRIPTS / "validation" / "v8" / "run_validation.py"
CHECK = SCRIPTS / "validation" / "check_validation.py"

ENCLAVE_PATH = "/opt/enclave/bin:/usr/local/bin:/usr/bin:/bin"
ENCLAVE_ENV = {
    "PATH": ENCLAVE_PATH,
    "HOME": "/tmp",
    "LANG": "C.UTF-8",
    # pip reads no configuration of the host, and finds packages only in /wheels.
    "PIP_CONFIG_FILE": "/dev/null",
    "PIP_NO_INDEX": "1",
    "PIP_FIND_LINKS": "/wheels",
    "PIP_DISABLE_PIP_VERSION_CHECK": "1",
    "PIP_NO_CACHE_DIR": "1",
}
ENCLAVE_DIRS = ("input", "output", "scratch", "tmp", "nix/store", "opt/enclave/bin", "wheels")


class Enclave(Sandbox):
    """A throwaway root laid out like the enclave's container. Paths given to `path`, `write` and
    `run` are the paths the scripts see."""

    def __init__(self, root: Path, wheels: Path):
        super().__init__(root, own_dirs=ENCLAVE_DIRS, system_dirs=("usr", "etc"))
        self.wheels = wheels
        (root / "opt/enclave/bin/python").symlink_to(self.python)
        self.bind(wheels, "/wheels")

    def mount_dir(self, enclave_path: str, source: Path) -> None:
        """Places a copy of a directory, as a container's output is mounted."""
        shutil.copytree(source, self.path(enclave_path))

    def run(self, *command: str, env: dict | None = None, timeout: float = 300):
        return subprocess.run(self.argv(list(command), {**ENCLAVE_ENV, **(env or {})}),
                              capture_output=True, text=True, timeout=timeout)


def create_environment(enclave: Enclave, requirements) -> subprocess.CompletedProcess:
    """Runs the environment-creation node: its script and requirements mounted, as the
    compiler lays them out."""
    enclave.write("/input/env_creation.py", ENV_CREATION)
    enclave.write("/input/requirements.txt", requirements)
    return enclave.run("python", "/input/env_creation.py")


def activate(enclave: Enclave, environment: Path, *args: str, env=None):
    """Runs the activation script with `args` (the script to run, a path inside the
    enclave) the way a container of the environment does, the creation node's output
    mounted as custom_environment."""
    enclave.mount_dir("/input/custom_environment", environment)
    enclave.write("/input/env_activation.sh", ENV_ACTIVATION)
    return enclave.run("bash", "/input/env_activation.sh", *args, env=env)
