"""The embedded resources as the library gives them: every file below resources/scripts, and the
further paths that resources/aliases.txt gives some of them ("<path> <source path>" a line)."""

from __future__ import annotations

from pathlib import Path

ROOT = Path(__file__).resolve().parents[2] / "resources"


def aliases() -> dict[str, str]:
    """Path -> source path, both below resources/."""
    found = {}
    for line in (ROOT / "aliases.txt").read_text().splitlines():
        fields = line.split()
        if fields and not fields[0].startswith("#"):
            path, source = fields
            found[path] = source
    return found


def source(path: Path | str) -> Path:
    """The file whose bytes the library gives at `path` (below resources/, or a path inside it)."""
    relative = Path(path).relative_to(ROOT).as_posix() if Path(path).is_absolute() else str(path)
    return ROOT / aliases().get(relative, relative)


def read_bytes(path: Path | str) -> bytes:
    """The bytes the library gives at `path`."""
    return source(path).read_bytes()


def listing(directory: Path | str) -> set[str]:
    """The names the library gives files under in `directory` (not below its subdirectories)."""
    directory = ROOT / directory if not Path(directory).is_absolute() else Path(directory)
    prefix = directory.relative_to(ROOT).as_posix() + "/"
    names = {path.name for path in directory.iterdir() if path.is_file()}
    return names | {p[len(prefix):] for p in aliases() if p.startswith(prefix) and "/" not in p[len(prefix):]}
