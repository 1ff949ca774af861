"""docs/architecture.md is the map of the code and holds to the tree: every directory and file it
names exists, every directory below src/vob is named in it, the includes of src/vob keep to its
table of the layers, and only a version's own files include a version directory.

The map names a directory in backticks, from the repository root, with a trailing slash
(`src/vob/media/`). A segment `vN` stands for every version directory (v0, v1, ...) at that place;
a segment in angle brackets (`<family>`) stands for any directory there and names none of src/vob
by itself. Needs no built module."""

import re
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
MAP = ROOT / "docs" / "architecture.md"

VERSION = re.compile(r"v(0|[1-9][0-9]*)")


def named_directories(text: str) -> set[str]:
    return set(re.findall(r"`([^`\s]+/)`", text))


def segment_matches(segment: str, name: str) -> bool:
    if segment == "vN":
        return VERSION.fullmatch(name) is not None
    if segment.startswith("<") and segment.endswith(">"):
        return True
    return segment == name


def expand(root: Path, pattern: str) -> list[Path]:
    """The directories below `root` that `pattern` (a named directory) stands for."""
    found = [root]
    for segment in pattern.strip("/").split("/"):
        found = [child for place in found if place.is_dir() for child in sorted(place.iterdir())
                 if child.is_dir() and segment_matches(segment, child.name)]
    return found


def absent(root: Path, text: str) -> list[str]:
    """The directories the map names that stand for no directory of the tree."""
    return sorted(name for name in named_directories(text) if not expand(root, name))


def unnamed(root: Path, text: str) -> list[str]:
    """The directories below src/vob that the map does not name, literally or through `vN`."""
    patterns = [name.strip("/").split("/") for name in named_directories(text) if "<" not in name]
    tree = [root / "src" / "vob"] + sorted(path for path in (root / "src" / "vob").rglob("*")
                                           if path.is_dir() and "__pycache__" not in path.parts)
    missing = []
    for directory in tree:
        parts = directory.relative_to(root).parts
        if not any(len(p) == len(parts) and all(map(segment_matches, p, parts)) for p in patterns):
            missing.append("/".join(parts) + "/")
    return missing


# A file in backticks: a name with an extension (`graph.cpp`), or a stem and `.*` for its header
# and source (`arguments.*`); with a slash, a path from the root (`src/vob/base/error.hpp`).
FILE = re.compile(r"`((?:[\w.-]+/)*[\w-]+(?:\.[\w-]+)*\.(?:\*|hpp|cpp|inc|cmake|py|txt|md|toml|proto))`")
ROOTS = ("src/", "tests/", "cmake/", "tools/", "docs/", "resources/", "bench/", "fuzz/", "examples/", ".ci/")
# A line of the layout: "- `<directory>/` what it holds (`file.hpp`, ...)".
LAYOUT_LINE = re.compile(r"^- `([^`\s]+/)`(.*)$")


def file_exists(directory: Path, name: str, below: bool) -> bool:
    pattern = name[:-1] + "[hc]pp" if name.endswith(".*") else name
    return any(directory.rglob(pattern) if below else directory.glob(pattern))


def absent_files(root: Path, text: str) -> list[str]:
    """The files the map names that are not in the tree: a path from the root where the map gives
    one, and a bare name on a line of the layout in the directory that line is for (or below it;
    for a `vN` pattern, in one of the directories it stands for)."""
    missing = set()
    for path in FILE.findall(text):
        if "/" in path and path.startswith(ROOTS) and not file_exists(root, path, below=False):
            missing.add(path)
    for line in text.splitlines():
        layout = LAYOUT_LINE.match(line)
        if not layout:
            continue
        places = expand(root, layout.group(1))
        for name in FILE.findall(layout.group(2)):
            if "/" not in name and not any(file_exists(place, name, below=True) for place in places):
                missing.add(layout.group(1) + name)
    return sorted(missing)


def test_every_file_the_map_names_exists():
    not_there = absent_files(ROOT, MAP.read_text())
    assert not not_there, f"named on the map, not in the tree (a name on a layout line is looked up below its directory): {not_there}"


def test_every_directory_the_map_names_exists():
    text = MAP.read_text()
    assert "`src/vob/`" in text
    not_there = absent(ROOT, text)
    assert not not_there, f"named on the map, not in the tree (a directory is written from the root): {not_there}"


def test_every_directory_of_src_vob_is_on_the_map():
    not_named = unnamed(ROOT, MAP.read_text())
    assert not not_named, f"in the tree, not on the map (give each its line in the layout): {not_named}"


def declared_uses(text: str) -> dict[str, set[str]]:
    """The table of the layers: each library of src/vob and the libraries it may include
    ("those of X" stands for X's; a use that is no directory of src/vob, as libcrypto, is none)."""
    uses: dict[str, set[str]] = {}
    table = text.split("| library | uses |\n| --- | --- |\n", 1)[1].split("\n\n", 1)[0]
    for row in re.findall(r"^\| ([a-z_, ]+) \| (.+) \|$", table, re.M):
        libraries, cell = (part.strip() for part in row)
        used = set()
        for item in re.split(r",\s*(?:and\s+)?", cell):
            if item.startswith("those of "):
                used |= uses[item.removeprefix("those of ")]
            elif re.fullmatch(r"[a-z_]+", item):
                used.add(item)
        for library in libraries.split(", "):
            uses[library] = used
    return uses


def includes(root: Path):
    """(the file's path below src/vob, the path it includes below src/) of every include of the
    library's own headers ("vob/...") in src/vob."""
    source = root / "src" / "vob"
    for path in sorted(source.rglob("*.[hc]pp")):
        for included in re.findall(r'^#include "(vob/[^"]+)"', path.read_text(), re.M):
            yield path.relative_to(source), included


def undeclared_includes(root: Path, uses: dict[str, set[str]]) -> list[str]:
    """The includes of one library of src/vob into another that the table does not list."""
    found = []
    for path, included in includes(root):
        library, parts = path.parts[0], included.split("/")
        if len(parts) < 3:
            continue
        used = parts[1]
        if used != library and used not in uses.get(library, set()):
            found.append(f"src/vob/{path} includes {used}")
    return found


def test_the_includes_keep_to_the_table_of_layers():
    uses = declared_uses(MAP.read_text())
    libraries = {path.name for path in (ROOT / "src" / "vob").iterdir() if path.is_dir()}
    assert set(uses) == libraries, "the table of the layers lists every library of src/vob, once"
    assert not undeclared_includes(ROOT, uses), "an include the table of the layers does not list"


def includes_of_versions(root: Path) -> list[str]:
    """The includes of a version directory's file from a file in none: the envelope, records and
    shared code reach the versions only through the list the build writes."""
    in_version = lambda parts: any(VERSION.fullmatch(part) for part in parts[:-1])
    return [f"src/vob/{path} includes {included}" for path, included in includes(root)
            if not in_version(path.parts) and in_version(included.split("/"))]


def test_only_a_version_includes_a_version_directory():
    assert not includes_of_versions(ROOT), "code every version uses lives in a directory named for what it is"


@pytest.fixture
def tree(tmp_path):
    for directory in ("src/vob/family/v0", "src/vob/family/v12", "src/vob/family/graph", "src/vob/family/vendor"):
        (tmp_path / directory).mkdir(parents=True)
    return tmp_path


@pytest.mark.parametrize("text, not_existing, not_named", [
    ("`src/vob/` `src/vob/family/` `src/vob/family/vN/`", [], ["src/vob/family/graph/", "src/vob/family/vendor/"]),
    ("`src/vob/` `src/vob/family/` `src/vob/family/vN/` `src/vob/family/<part>/`", [],
     ["src/vob/family/graph/", "src/vob/family/vendor/"]),
    ("`src/vob/` `src/vob/family/` `src/vob/family/v0/` `src/vob/family/graph/` `src/vob/family/vendor/` "
     "`src/vob/family/v12/` `src/vob/other/` `src/vob/family/vN/compute/`",
     ["src/vob/family/vN/compute/", "src/vob/other/"], []),
])
def test_the_rule_on_a_small_tree(tree, text, not_existing, not_named):
    # `vN` covers version directories only, a placeholder covers nothing, and a pattern must match.
    assert absent(tree, text) == not_existing
    assert unnamed(tree, text) == not_named


@pytest.mark.parametrize("text, missing", [
    ("- `src/vob/family/` the envelope (`data_room.*`) and `records.hpp`", []),
    ("- `src/vob/family/vN/` one version: `version.hpp`, with `upgrade.cpp` where it has one", []),
    ("- `src/vob/family/` the entry points (`api.hpp`, `api.*`) in `src/vob/family/graph/graph.cpp`",
     ["src/vob/family/api.*", "src/vob/family/api.hpp"]),
    ("- `src/vob/family/graph/` its graph (`records.hpp`); see `src/vob/family/v0/version.hpp` and `src/vob/x.hpp`",
     ["src/vob/family/graph/records.hpp", "src/vob/x.hpp"]),
    ("The records (`records.hpp`, `nowhere.cpp`) outside a layout line name no directory.", []),
])
def test_the_file_rule_on_a_small_tree(tree, text, missing):
    # A bare name is looked up below its line's directory (any version for `vN`), a path from the root.
    for path, content in (("src/vob/family/records.hpp", ""), ("src/vob/family/data_room.cpp", ""),
                          ("src/vob/family/v0/version.hpp", ""), ("src/vob/family/v12/upgrade.cpp", ""),
                          ("src/vob/family/graph/graph.cpp", "")):
        (tree / path).write_text(content)
    assert absent_files(tree, text) == missing
