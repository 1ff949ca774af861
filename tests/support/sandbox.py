"""A throwaway root file system for running enclave code for real on this machine.

Enclave scripts use the container's fixed absolute paths ("/input", "/output", "/scratch", "/tmp",
...), so each `Sandbox` is a directory laid out as that container's root, entered through `unshare`
(user, mount and PID namespaces, the caller mapped to root) and `chroot`. Inside it:

- the root's own directories are plain directories of the test (created empty);
- the host's system directories (by default /usr, /etc and /opt) are shown read-only, /dev and /sys
  as they are, and /proc is the PID namespace's own;
- the interpreter that runs the tests is the image's Python, with exactly the packages the tests
  see: the site-packages directories of the running interpreter (those of a virtual environment,
  wherever it lives, or the user's) are shown under "/.host/site/<n>", and one directory of links to
  their entries, earlier directories first as on `sys.path`, takes the place of the base
  interpreter's own site-packages. So "python", and every environment created inside with
  `--system-site-packages`, imports what the test process imports, as the platform's image provides
  its packages to scripts and to the environments they build.

Nothing of this is visible outside the namespaces, and every process that a command leaves behind
ends with it, as in a container. Where the machine does not allow the namespaces, creating a
sandbox skips the test with the reason.
"""

from __future__ import annotations

import functools
import importlib.util
import json
import os
import shlex
import shutil
import site
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

# Host directories shown read-only by default, when the root does not have its own of that name.
SYSTEM_DIRS = ("usr", "etc", "opt")
# Directories that every root has of its own: the mount points of the kernel's file systems.
KERNEL_DIRS = ("proc", "dev", "sys")
# Where the test interpreter's package directories, and any of its directories that lie under one
# of the root's own directories, are shown inside the root.
HOST_VIEW = "/.host"
_LOCKED_FLAGS = (("nosuid", os.ST_NOSUID), ("nodev", os.ST_NODEV), ("noexec", os.ST_NOEXEC))


@dataclass
class Run:
    """What a command left: its exit status and its standard output and error, interleaved."""

    status: int
    log: str


class Started:
    """A command running in a sandbox."""

    def __init__(self, argv: list[str], timeout: float):
        self._process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self._timeout = timeout

    def wait(self) -> Run:
        try:
            out, _ = self._process.communicate(timeout=self._timeout)
        except subprocess.TimeoutExpired:
            self._process.kill()  # ends the whole sandbox: unshare runs with --kill-child
            out, _ = self._process.communicate()
            raise AssertionError(f"enclave command timed out:\n{out.decode(errors='replace')}")
        return Run(self._process.returncode, out.decode(errors="replace"))


@dataclass(frozen=True)
class _Python:
    """The interpreter that runs the tests, as the sandbox needs it."""

    executable: Path  # the base interpreter's binary (a virtual environment's own is a link to it)
    homes: tuple[Path, ...]  # directories holding the binary, its standard library and its own packages
    own_sites: tuple[Path, ...]  # the base interpreter's site-packages directories that exist
    sites: tuple[Path, ...]  # the site-packages directories the tests import from, first one first


def _under(path: Path, others) -> bool:
    return any(path != other and path.is_relative_to(other) for other in others)


@functools.cache
def _python() -> _Python:
    executable = Path(os.path.realpath(getattr(sys, "_base_executable", None) or sys.executable))
    probe = subprocess.run(
        [str(executable), "-I", "-c", "import json, site, sys; print(json.dumps([sys.prefix, site.getsitepackages()]))"],
        capture_output=True, text=True, check=True,
    )
    prefix, own_sites = json.loads(probe.stdout)
    homes = {Path(os.path.realpath(prefix)), executable.parent}
    homes = tuple(sorted(home for home in homes if not _under(home, homes)))

    candidates = list(site.getsitepackages())
    if site.ENABLE_USER_SITE:
        candidates.append(site.getusersitepackages())
    wanted = {os.path.realpath(path) for path in candidates if os.path.isdir(path)}
    sites = []
    for entry in sys.path:
        real = os.path.realpath(entry) if entry else ""
        if real in wanted and Path(real) not in sites:
            sites.append(Path(real))
    return _Python(
        executable=executable,
        homes=homes,
        own_sites=tuple(Path(os.path.realpath(path)) for path in own_sites if os.path.isdir(path)),
        sites=tuple(sites),
    )


@functools.cache
def namespaces_problem() -> str | None:
    """Why no sandbox can run on this machine, or None when one can: a tiny sandbox is entered
    once and runs `true`."""
    if shutil.which("unshare") is None or shutil.which("chroot") is None:
        return "needs unshare and chroot (util-linux, coreutils)"
    with tempfile.TemporaryDirectory(prefix="sandbox-probe-") as directory:
        try:
            run = Sandbox(Path(directory) / "root", _probe=True).run(["/usr/bin/true"], timeout=60)
        except (OSError, AssertionError, subprocess.SubprocessError) as error:
            return f"cannot enter a throwaway root (user, mount and PID namespaces): {error}"
    if run.status != 0:
        return f"cannot enter a throwaway root (user, mount and PID namespaces): {run.log.strip()}"
    return None


def require_namespaces() -> None:
    """Skips the calling test, with the reason, when no sandbox can run on this machine."""
    problem = namespaces_problem()
    if problem is not None:
        import pytest

        pytest.skip(problem)


class Sandbox:
    """A root directory laid out as a container's, and the commands run in it.

    `own_dirs` are created empty in the root (paths relative to it, such as "input" or
    "opt/enclave/bin"); the host's `system_dirs` (top-level names) are shown read-only unless the
    root has its own; every other top-level symbolic link of the host (/lib -> usr/lib, ...) is
    copied. `cgroup`, `cpu_online` and `meminfo`, when given, take the place of /sys/fs/cgroup, of
    the list of online CPUs and of /proc/meminfo."""

    def __init__(self, root: Path, own_dirs=(), system_dirs=SYSTEM_DIRS, *, _probe: bool = False):
        if not _probe:
            require_namespaces()
        self.root = root
        self.cgroup: Path | None = None
        self.cpu_online: Path | None = None
        self.meminfo: Path | None = None
        root.mkdir(parents=True, exist_ok=True)
        own = {Path(d).parts[0] for d in own_dirs} | set(KERNEL_DIRS) | {HOST_VIEW.strip("/")}
        for directory in (*own_dirs, *KERNEL_DIRS):
            (root / directory).mkdir(parents=True, exist_ok=True)
        self._own = own
        self._binds: list[tuple[str, str, bool]] = []  # (host path, path inside, read-only)
        shown = []
        for name in system_dirs:
            host = Path("/", name)
            if name not in own and host.is_dir() and not host.is_symlink():
                self.bind(host, f"/{name}")
                shown.append(host)
        for entry in Path("/").iterdir():
            if entry.is_symlink() and entry.name not in own and not os.path.lexists(root / entry.name):
                (root / entry.name).symlink_to(os.readlink(entry))

        python = _python()
        for home in python.homes:
            if not _under(home, shown):
                self.bind(home, self._view(home))
        self.python = self._view(python.executable)
        # The test interpreter's packages, in place of the base interpreter's own.
        site_links = root / HOST_VIEW.strip("/") / "python-site"
        # The image's own site-packages: what the tests import, and what a test installs there.
        self.image_site = site_links
        empty = root / HOST_VIEW.strip("/") / "empty"
        site_links.mkdir(parents=True, exist_ok=True)
        empty.mkdir(exist_ok=True)
        for index, directory in enumerate(python.sites):
            inside = f"{HOST_VIEW}/site/{index}"
            self.bind(directory, inside)
            for entry in sorted(os.listdir(directory)):
                link = site_links / entry
                if entry != "__pycache__" and not link.is_symlink():
                    link.symlink_to(f"{inside}/{entry}")
        self._site_overlays = [
            (site_links if index == 0 else empty, self._view(directory))
            for index, directory in enumerate(python.own_sites)
        ]

    def _view(self, host: Path) -> str:
        """Where a host path of the test interpreter is shown inside the root."""
        host = Path(host)
        if host.parts[1] in self._own:
            return f"{HOST_VIEW}{host}"
        return str(host)

    @property
    def python_dir(self) -> str:
        """The directory of the interpreter inside the root."""
        return os.path.dirname(self.python)

    @property
    def binds(self) -> list[tuple[str, str, bool]]:
        """The host paths shown inside: (host path, path inside, read-only)."""
        return list(self._binds)

    def bind(self, host: Path, inside: str, read_only: bool = True) -> None:
        """Shows the host path `host` at `inside` in every later command."""
        self.path(inside).mkdir(parents=True, exist_ok=True)
        self._binds.append((str(host), inside, read_only))

    def path(self, inside: str) -> Path:
        """The test's view of an absolute path inside the root."""
        return self.root / inside.lstrip("/")

    def write(self, inside: str, content: bytes | str | Path) -> Path:
        """Writes a file inside the root (the content, or a copy of a file of the test)."""
        target = self.path(inside)
        target.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(content, Path):
            shutil.copyfile(content, target)
        else:
            target.write_bytes(content.encode() if isinstance(content, str) else content)
        return target

    def _enter_script(self) -> str:
        """The shell script that, run inside fresh namespaces, mounts everything and runs its
        arguments as the command inside the root."""
        root = self.root
        lines = ["set -eu"]

        def mount(source, target: str, read_only: bool, recursive: bool = True):
            inside = shlex.quote(str(root / target.lstrip("/")))
            lines.append(f"mount {'--rbind' if recursive else '--bind'} {shlex.quote(str(source))} {inside}")
            if read_only:
                # A remount in a user namespace must keep the flags that the source's mount has.
                flags = os.statvfs(source).f_flag
                kept = [name for name, bit in _LOCKED_FLAGS if flags & bit]
                lines.append(f"mount -o {','.join(['remount', 'bind', 'ro', *kept])} {inside}")

        for source, target, read_only in sorted(self._binds, key=lambda bind: bind[1]):
            mount(source, target, read_only)
        for source, target in self._site_overlays:
            mount(source, target, True, recursive=False)
        lines.append(f"mount -t proc proc {shlex.quote(str(root / 'proc'))}")
        if self.meminfo is not None:
            mount(self.meminfo, "/proc/meminfo", False, recursive=False)
        mount("/dev", "/dev", False)
        mount("/sys", "/sys", False)
        if self.cgroup is not None:
            mount(self.cgroup, "/sys/fs/cgroup", False, recursive=False)
        if self.cpu_online is not None:
            mount(self.cpu_online, "/sys/devices/system/cpu/online", False, recursive=False)
        lines.append(f'exec chroot {shlex.quote(str(root))} "$@"')
        return "\n".join(lines)

    def argv(self, command: list[str], env: dict[str, str]) -> list[str]:
        """The host command line that runs `command` inside the root with exactly the variables
        `env`, in "/"."""
        return [
            "unshare", "--user", "--map-root-user", "--mount", "--pid", "--fork", "--kill-child",
            "--propagation", "private", "bash", "-c", self._enter_script(), "enter-root",
            "/usr/bin/env", "-i", "-C", "/", *(f"{k}={v}" for k, v in env.items()), *command,
        ]  # fmt: skip

    def start(self, command: list[str], env: dict[str, str] | None = None, timeout: float = 300) -> Started:
        return Started(self.argv(command, env or {}), timeout)

    def run(self, command: list[str], env: dict[str, str] | None = None, timeout: float = 300) -> Run:
        return self.start(command, env, timeout).wait()


# Variables passed on from the test's environment when set (OpenBLAS settings guard some
# processors against a faulty numpy kernel; JAVA_HOME locates the JVM for Spark, and the SPARK_*_OPTS
# give its JVM options: the enclave tests' conftest sets them for the short-lived drivers of tests).
PASSED_ENV = ("JAVA_HOME", "SPARK_SUBMIT_OPTS", "SPARK_LAUNCHER_OPTS", "OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")
# The Python worker container's own directories.
WORKER_DIRS = ("input", "output", "scratch", "tmp", "bin", "site", "machine")


class Enclave(Sandbox):
    """The Python worker's container: "/input", "/output", "/scratch" and "/tmp" are plain
    directories of the test, "/bin" holds the image's tools (the host's /usr/bin, "python" and
    "python3", and the stand-in validation program "/bin/validate"), the stand-in of the maker's
    utility package `kelvarion_util` is importable from "/site", and "/sys/fs/cgroup" is a
    directory the test fills with the memory limit it wants. `base` holds the root and everything
    the test keeps beside it."""

    def __init__(self, base: Path):
        from . import standins

        self.base = base
        base.mkdir(parents=True, exist_ok=True)
        super().__init__(base / "root", own_dirs=WORKER_DIRS)
        self.cgroup = base / "cgroup"
        self.cgroup.mkdir()
        # "/bin" holds the image's tools and the row-level validation program.
        for tool in Path("/usr/bin").iterdir():
            (self.root / "bin" / tool.name).symlink_to(tool)
        for name in ("python", "python3"):
            link = self.root / "bin" / name
            if link.is_symlink():
                link.unlink()
            link.symlink_to(self.python)
        self.add_program("validate", standins.VALIDATE_PROGRAM.read_text())
        standins.install_kelvarion_util(self.root / "site")
        # The image has psutil among its own packages (which the rooms' environments see as well):
        # the test interpreter's, or a stand-in where it has none.
        if importlib.util.find_spec("psutil") is None:
            shutil.copy(standins.PSUTIL, self.image_site)
        self.set_memory_limit(str(4 * 1024**3))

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
        """The number of CPUs the system reports as online (what `os.cpu_count()` gives) and that the
        container's Python processes may run on (what `os.sched_getaffinity` gives them), whatever
        the machine running the test has; `nproc` follows OMP_NUM_THREADS instead. The processors
        are set by a sitecustomize module in "/machine", which every command's PYTHONPATH starts
        with, whatever path the test gives it."""
        online = self.base / "cpu_online"
        online.write_text(f"0-{count - 1}\n" if count > 1 else "0\n")
        self.cpu_online = online
        (self.root / "machine" / "sitecustomize.py").write_text(
            "import os\n\n# The processors the test lets this container run on.\n"
            f"os.sched_getaffinity = lambda pid: set(range({count}))\n"
        )

    def set_machine_memory(self, total: int, available: int | None = None) -> None:
        """The machine's memory and the memory available now, in bytes, as /proc/meminfo shows them
        (its other lines, and the memory available when not given, are the host's), whatever the
        machine running the test has. A memory limit counts as none from the machine's memory on."""
        figures = {"MemTotal": total} if available is None else {"MemTotal": total, "MemAvailable": available}
        lines = []
        for line in Path("/proc/meminfo").read_text().splitlines():
            key = line.partition(":")[0]
            lines.append(f"{key}:{figures[key] // 1024:>16} kB" if key in figures else line)
        self.meminfo = self.base / "meminfo"
        self.meminfo.write_text("\n".join(lines) + "\n")

    def environment(self, env: dict[str, str] | None = None) -> dict[str, str]:
        """The variables a command of the container gets: the image's, then `env`; "/machine" (the
        machine the test sets) comes first on PYTHONPATH."""
        variables = {
            "PATH": f"{self.python_dir}:/usr/local/bin:/usr/bin:/bin",
            "HOME": "/tmp",
            "LANG": "C.UTF-8",
            "PYTHONPATH": "/site",
            **{name: os.environ[name] for name in PASSED_ENV if name in os.environ},
            **(env or {}),
        }
        if (self.root / "machine" / "sitecustomize.py").exists():
            path = variables.get("PYTHONPATH")
            variables["PYTHONPATH"] = f"/machine:{path}" if path else "/machine"
        return variables

    def reset_output(self) -> None:
        for name in ("input", "output"):
            shutil.rmtree(self.root / name)
            (self.root / name).mkdir()

    def start(self, command: list[str], env: dict[str, str] | None = None, timeout: float = 300) -> Started:
        return super().start(command, self.environment(env), timeout)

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
        container's log is left in "/output/container.log" when the node asks for it (a file of that
        name that the command wrote itself is kept)."""
        self.reset_output()
        for name, source in mounts.items():
            target = self.root / "input" / name
            target.parent.mkdir(parents=True, exist_ok=True)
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
