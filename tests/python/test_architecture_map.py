"""docs/architecture.md is the map of the code and holds to the tree: every directory it names
exists, and every directory below src/vob is named in it.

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


def test_every_directory_the_map_names_exists():
    text = MAP.read_text()
    assert "`src/vob/`" in text
    not_there = absent(ROOT, text)
    assert not not_there, f"named on the map, not in the tree (a directory is written from the root): {not_there}"


def test_every_directory_of_src_vob_is_on_the_map():
    not_named = unnamed(ROOT, MAP.read_text())
    assert not not_named, f"in the tree, not on the map (give each its line in the layout): {not_named}"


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
