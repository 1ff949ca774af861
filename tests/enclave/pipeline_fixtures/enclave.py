"""A small stand-in for the Python worker's container, for running enclave scripts for real.

Each `Enclave` is a root directory in which "/input", "/output", "/scratch" and "/tmp" are plain
directories of the test, "/bin/validate" is the stand-in validation program, the maker's utility
package `kelvarion_util` is importable, and "/sys/fs/cgroup" is a directory the test fills with the
memory limit it wants. Commands run inside it through `unshare` (user, mount and PID namespaces)
and `chroot`, so scripts use their own absolute paths unchanged; the host's system directories are
visible read-only, and every process a command leaves behind ends with it, as in a container.
"""

from __future__ import annotations

import importlib.util
import os
import shutil
import site
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

FIXTURES = Path(__file__).resolve().parent
SCRIPTS = FIXTURES.parents[2] / "resources" / "scripts" / "validation_pipeline"

# Top-level host directories that the container shows (read-only), besides those holding the
# interpreter that runs the tests.
_SYSTEM_DIRS = ("usr", "etc", "opt")
# Directories of the container itself; never taken from the host.
_OWN_DIRS = ("input", "output", "scratch", "tmp", "bin", "site", "proc", "dev", "sys")
# Variables passed on from the test's environment when set (OpenBLAS settings guard some
# processors against a faulty numpy kernel; JAVA_HOME locates the JVM for Spark).
_PASSED_ENV = ("JAVA_HOME", "OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")


def _host_dirs() -> list[str]:
    names = set(_SYSTEM_DIRS)
    for path in (sys.prefix, sys.base_prefix, sys.executable, *site.getsitepackages()):
        parts = Path(os.path.realpath(path)).parts
        if len(parts) > 1:
            names.add(parts[1])
    return sorted(
        name
        for name in names
        if name not in _OWN_DIRS and Path("/", name).is_dir() and not Path("/", name).is_symlink()
    )


@dataclass
class Run:
    """What a command left: its exit status and its standard output and error, interleaved."""

    status: int
    log: str


class Started:
    """A command running in an enclave."""

    def __init__(self, argv: list[str], timeout: float):
        self._process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self._timeout = timeout

    def wait(self) -> Run:
        try:
            out, _ = self._process.communicate(timeout=self._timeout)
        except subprocess.TimeoutExpired:
            self._process.kill()  # ends the whole enclave: unshare runs with --kill-child
            out, _ = self._process.communicate()
            raise AssertionError(f"enclave command timed out:\n{out.decode(errors='replace')}")
        return Run(self._process.returncode, out.decode(errors="replace"))


class Enclave:
    def __init__(self, base: Path):
        self.base = base
        self.root = base / "root"
        self.cgroup = base / "cgroup"
        self.cgroup.mkdir(parents=True)
        self.root.mkdir()
        for name in _OWN_DIRS:
            (self.root / name).mkdir()
        self._host = _host_dirs()
        for name in self._host:
            (self.root / name).mkdir()
        for entry in Path("/").iterdir():
            if entry.is_symlink() and entry.name not in _OWN_DIRS:
                (self.root / entry.name).symlink_to(os.readlink(entry))
        # "/bin" holds the image's tools and the row-level validation program.
        for tool in Path("/usr/bin").iterdir():
            (self.root / "bin" / tool.name).symlink_to(tool)
        self.add_program("validate", (FIXTURES / "validate.py").read_text())
        shutil.copytree(FIXTURES / "site" / "kelvarion_util", self.root / "site" / "kelvarion_util")
        if importlib.util.find_spec("psutil") is None:
            shutil.copy(FIXTURES / "psutil_standin" / "psutil.py", self.root / "site")
        self.set_memory_limit(str(4 * 1024**3))
        self._cpu_online = "-"

    def path(self, inside: str) -> Path:
        """The test's view of an absolute path inside the enclave."""
        return self.root / inside.lstrip("/")

    def write(self, inside: str, content: bytes | str) -> Path:
        target = self.path(inside)
        target.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(content, str):
            content = content.encode()
        target.write_bytes(content)
        return target

    def add_program(self, name: str, text: str) -> None:
        target = self.root / "bin" / name
        if target.is_symlink():
            target.unlink()
        target.write_text(text)
        target.chmod(0o755)

    def set_memory_limit(self, value: str | None, cgroup_version: int = 2) -> None:
        """The container's memory limit as cgroup shows it ("max" for none); None: no file."""
        shutil.rmtree(self.cgroup)
        self.cgroup.mkdir()
        if value is None:
            return
        if cgroup_version == 2:
            (self.cgroup / "memory.max").write_text(value + "\n")
        else:
            (self.cgroup / "memory").mkdir()
            (self.cgroup / "memory" / "memory.limit_in_bytes").write_text(value + "\n")

    def set_cpu_count(self, count: int) -> None:
        """The number of CPUs the system reports as online (what `os.cpu_count()` gives); `nproc`
        follows OMP_NUM_THREADS instead."""
        online = self.base / "cpu_online"
        online.write_text(f"0-{count - 1}\n" if count > 1 else "0\n")
        self._cpu_online = str(online)

    def reset_output(self) -> None:
        for name in ("input", "output"):
            shutil.rmtree(self.root / name)
            (self.root / name).mkdir()

    def run(self, command: list[str], env: dict[str, str] | None = None, timeout: float = 300) -> Run:
        return self.start(command, env, timeout).wait()

    def start(
        self, command: list[str], env: dict[str, str] | None = None, timeout: float = 300
    ) -> Started:
        interpreter_dir = os.path.dirname(os.path.realpath(sys.executable))
        variables = {
            "PATH": f"{interpreter_dir}:/usr/local/bin:/usr/bin:/bin",
            "HOME": "/tmp",
            "LANG": "C.UTF-8",
            "PYTHONPATH": "/site",
            **{name: os.environ[name] for name in _PASSED_ENV if name in os.environ},
            **(env or {}),
        }
        argv = [
            "unshare", "--user", "--map-root-user", "--mount", "--pid", "--fork", "--kill-child",
            "--propagation", "private",
            "bash", str(FIXTURES / "enter_root.sh"), str(self.root), str(self.cgroup), self._cpu_online,
            *self._host, "--",
            "/usr/bin/env", "-i", "-C", "/", *(f"{k}={v}" for k, v in variables.items()), *command,
        ]  # fmt: skip
        return Started(argv, timeout)

    def run_node(
        self,
        command: list[str],
        mounts: dict[str, Path],
        log_on_error: bool,
        log_on_success: bool,
        env: dict[str, str] | None = None,
    ) -> Run:
        """Runs a container node as the container worker does: each dependency's output is mounted
        under "/input/" at its mount name (a file, or a directory for a container's output), and the
        container's log is left in "/output/container.log" when the node asks for it (a file of that name
        that the command wrote itself is kept)."""
        self.reset_output()
        for name, source in mounts.items():
            target = self.root / "input" / name
            if source.is_dir():
                shutil.copytree(source, target)
            else:
                shutil.copyfile(source, target)
        run = self.run(command, env=env)
        log = self.root / "output" / "container.log"
        if (log_on_success if run.status == 0 else log_on_error) and not log.exists():
            log.write_text(run.log)
        return run

    def keep_output(self, name: str) -> Path:
        """Moves the output of the last node aside, as the output of the node `name`."""
        kept = self.base / "outputs" / name
        kept.parent.mkdir(exist_ok=True)
        if kept.exists():
            shutil.rmtree(kept)
        shutil.move(str(self.root / "output"), kept)
        (self.root / "output").mkdir()
        return kept
