"""Running the embedded enclave scripts for real, on this machine.

The scripts use the enclave container's fixed paths (/input, /output, /scratch, /tmp,
/nix/store), so each run gets a throwaway root file system with exactly those
directories, entered in a user and mount namespace (`unshare --map-root-user --mount`)
and `chroot`: the host's /usr, /etc and Python installation are bound read-only, /dev
as it is, and the stand-in wheels of the validation package at /wheels, where pip
finds them instead of a package index.
"""

import base64
import hashlib
import os
import shlex
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
SCRIPTS = REPO / "resources" / "scripts"
ENV_CREATION = SCRIPTS / "env" / "env_creation.py"
ENV_ACTIVATION = SCRIPTS / "env" / "env_activation.sh"
RUNNER = SCRIPTS / "validation" / "v8" / "run_validation.py"
CHECK = SCRIPTS / "validation" / "check_validation.py"
STAND_IN = Path(__file__).resolve().parent / "fixtures" / "qj_validation"

# Every pinned version of the validation package, as the wheels spell it.
PACKAGE_VERSIONS = ["0.1.1rc2", "0.1.2", "0.1.3", "0.1.4", "0.1.5", "0.1.7", "0.1.8", "0.2.1"]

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


def build_wheel(source: Path, name: str, version: str, dest: Path) -> Path:
    """A pure-Python wheel of the package directory `source` at `version`."""
    dist_info = f"{name}-{version}.dist-info"
    files = {}
    for path in sorted(source.rglob("*.py")):
        text = path.read_text().replace('__version__ = "0.0.0"', f'__version__ = "{version}"')
        files[f"{name}/{path.relative_to(source).as_posix()}"] = text.encode()
    files[f"{dist_info}/METADATA"] = f"Metadata-Version: 2.1\nName: {name}\nVersion: {version}\n".encode()
    files[f"{dist_info}/WHEEL"] = (
        b"Wheel-Version: 1.0\nGenerator: vob-tests\nRoot-Is-Purelib: true\nTag: py3-none-any\n"
    )
    record = []
    for arcname, data in files.items():
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        record.append(f"{arcname},sha256={digest},{len(data)}")
    record.append(f"{dist_info}/RECORD,,")
    files[f"{dist_info}/RECORD"] = ("\n".join(record) + "\n").encode()

    wheel = dest / f"{name}-{version}-py3-none-any.whl"
    with zipfile.ZipFile(wheel, "w") as archive:
        for arcname, data in files.items():
            archive.writestr(arcname, data)
    return wheel


class Enclave:
    """A throwaway root laid out like the enclave's container. Paths given to `path`,
    `write` and `run` are the paths the scripts see."""

    def __init__(self, root: Path, wheels: Path):
        self.root = root
        self.wheels = wheels
        for directory in ("input", "output", "scratch", "tmp", "nix/store", "opt/enclave/bin",
                          "usr", "etc", "dev", "wheels"):
            (root / directory).mkdir(parents=True, exist_ok=True)
        for name in ("bin", "lib", "lib32", "lib64", "sbin"):
            host = Path("/") / name
            if host.is_symlink():
                (root / name).symlink_to(os.readlink(host))
        interpreter = Path(os.path.realpath(sys.executable))
        (root / "opt/enclave/bin/python").symlink_to(interpreter)
        self.binds = [("/usr", "/usr", True), ("/etc", "/etc", True), ("/dev", "/dev", False),
                      (str(wheels), "/wheels", True)]
        prefix = Path(sys.base_prefix).resolve()
        if not prefix.is_relative_to("/usr"):
            self.path(str(prefix)).mkdir(parents=True, exist_ok=True)
            self.binds.append((str(prefix), str(prefix), True))

    def path(self, enclave_path: str) -> Path:
        return self.root / enclave_path.lstrip("/")

    def write(self, enclave_path: str, content) -> Path:
        target = self.path(enclave_path)
        target.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(content, Path):
            shutil.copyfile(content, target)
        elif isinstance(content, str):
            target.write_text(content)
        else:
            target.write_bytes(content)
        return target

    def mount_dir(self, enclave_path: str, source: Path) -> None:
        """Places a copy of a directory, as a container's output is mounted."""
        shutil.copytree(source, self.path(enclave_path))

    def run(self, *command: str, env: dict | None = None, timeout: float = 300):
        setup = ["set -e"]
        for source, target, read_only in self.binds:
            inside = shlex.quote(str(self.path(target)))
            setup.append(f"mount --rbind {shlex.quote(source)} {inside}")
            if read_only:
                setup.append(f"mount -o remount,bind,ro {inside}")
        variables = [f"{key}={value}" for key, value in {**ENCLAVE_ENV, **(env or {})}.items()]
        setup.append('exec chroot "$0" /usr/bin/env -i "$@"')
        return subprocess.run(
            ["unshare", "--map-root-user", "--mount", "sh", "-c", "\n".join(setup),
             str(self.root), *variables, *command],
            capture_output=True, text=True, timeout=timeout,
        )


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
