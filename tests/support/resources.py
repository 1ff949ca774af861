"""The embedded resources as the library gives them: every file below resources/scripts, the
further paths that resources/aliases.txt gives some of them ("<path> <source path>" a line), and
the files that resources/derived.txt derives from another (written by the build, not kept in the
tree; here they are written once per process into a temporary directory, so that tests can run
them as files)."""

from __future__ import annotations

import atexit
import shutil
import sys
import tempfile
from functools import cache
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2] / "resources"
_TOOLS = str(ROOT.parent / "tools")
if _TOOLS not in sys.path:
    sys.path.insert(0, _TOOLS)
import derive_resources  # noqa: E402


def aliases() -> dict[str, str]:
    """Path -> source path, both below resources/."""
    found = {}
    for line in (ROOT / "aliases.txt").read_text().splitlines():
        fields = line.split()
        if fields and not fields[0].startswith("#"):
            path, source = fields
            found[path] = source
    return found


@cache
def derived() -> dict[str, derive_resources.Derived]:
    """Path -> declaration of every derived file."""
    return derive_resources.declarations(ROOT)


@cache
def _derived_directory() -> Path:
    directory = Path(tempfile.mkdtemp(prefix="vob-derived-"))
    atexit.register(shutil.rmtree, directory, ignore_errors=True)
    return directory


def _relative(path: Path | str) -> str:
    return Path(path).relative_to(ROOT).as_posix() if Path(path).is_absolute() else str(path)


def source(path: Path | str) -> Path:
    """The file whose bytes the library gives at `path` (below resources/, or a path inside it); a
    derived file is written to a temporary directory, under its own name."""
    relative = _relative(path)
    if relative in derived():
        target = _derived_directory() / relative
        if not target.exists():
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_bytes(derive_resources.derive(derived()[relative], ROOT))
        return target
    return ROOT / aliases().get(relative, relative)


def read_bytes(path: Path | str) -> bytes:
    """The bytes the library gives at `path`."""
    return source(path).read_bytes()


def listing(directory: Path | str) -> set[str]:
    """The names the library gives files under in `directory` (not below its subdirectories)."""
    directory = ROOT / directory if not Path(directory).is_absolute() else Path(directory)
    prefix = directory.relative_to(ROOT).as_posix() + "/"
    # A directory of derived files only is not in the tree at all.
    names = {path.name for path in directory.iterdir() if path.is_file()} if directory.is_dir() else set()
    given = [*aliases(), *derived()]
    return names | {p[len(prefix):] for p in given if p.startswith(prefix) and "/" not in p[len(prefix):]}
