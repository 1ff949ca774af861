#!/usr/bin/env python3
"""Makes the embedded files that are another file with a few lines changed.

An older version's script is often the newer one with another package name, VERSION constant or
docstring. Such a file is not kept in the tree: resources/derived.txt declares it as its source
file plus the lines that differ, and the build writes it from them (cmake/parts/00-resources.cmake
runs this tool and embeds what it writes). A change to the source therefore reaches every file
derived from it.

resources/derived.txt, blank lines and lines starting with '#' aside:

    <path> from <source path>
      - <a line of the source>
      + <the line put in its place>

Both paths are below resources/; the source is a file of the tree (not derived itself). The
indented lines form changes: a run of "-" lines (whole lines of the source, in order) followed by
the "+" lines that replace them (none: the lines go). The text of a line is what follows its mark
and one space; a mark alone stands for an empty line. Each change must find its "-" lines exactly
once in the text the changes before it left.

Usage:
    tools/derive_resources.py --out DIR        writes every derived file to DIR/<path>
                                               (a file already holding its bytes is left alone)
    tools/derive_resources.py --show PATH      prints the bytes of one derived file
"""

from __future__ import annotations

import argparse
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1] / "resources"
DECLARATIONS = "derived.txt"

_HEADER = re.compile(r"(\S+) from (\S+)")
_CHANGE_LINE = re.compile(r"[ \t]+([-+])(?: (.*))?")


class DerivationError(Exception):
    pass


@dataclass
class Change:
    old: list[str] = field(default_factory=list)
    new: list[str] = field(default_factory=list)


@dataclass
class Derived:
    path: str
    source: str
    changes: list[Change] = field(default_factory=list)


def parse(text: str, name: str) -> dict[str, Derived]:
    """The declarations of `text` (the form above), by path; `name` names the text in errors."""
    found: dict[str, Derived] = {}
    current: Derived | None = None
    for number, line in enumerate(text.split("\n"), 1):
        where = f"{name}:{number}"
        if line.strip() == "" or line.startswith("#"):
            continue
        change = _CHANGE_LINE.fullmatch(line)
        if change:
            if current is None:
                raise DerivationError(f"{where}: a changed line before any \"<path> from <source path>\"")
            mark, text = change.group(1), change.group(2) or ""
            if mark == "-" and (not current.changes or current.changes[-1].new):
                current.changes.append(Change())
            if mark == "+" and not current.changes:
                raise DerivationError(f"{where}: a \"+\" line before any \"-\" line")
            (current.changes[-1].old if mark == "-" else current.changes[-1].new).append(text)
            continue
        header = _HEADER.fullmatch(line)
        if not header:
            raise DerivationError(f"{where}: \"{line}\" is neither \"<path> from <source path>\" nor a changed line")
        path, source = header.groups()
        if path in found:
            raise DerivationError(f"{where}: {path} is declared twice")
        current = found[path] = Derived(path, source)
    for derived in found.values():
        if not derived.changes:
            raise DerivationError(f"{name}: {derived.path} changes nothing of {derived.source}")
    return found


def declarations(root: Path = ROOT) -> dict[str, Derived]:
    """Every derived file declared in <root>/derived.txt, by path."""
    file = root / DECLARATIONS
    if not file.exists():
        return {}
    name = f"resources/{DECLARATIONS}"
    found = parse(file.read_text(encoding="utf-8"), name)
    for derived in found.values():
        if derived.source in found:
            raise DerivationError(f"{name}: {derived.path} comes from {derived.source}, which is derived itself")
    return found


def _lines(texts: list[str]) -> bytes:
    return "".join(text + "\n" for text in texts).encode("utf-8")


def derive(derived: Derived, root: Path = ROOT) -> bytes:
    """The bytes of `derived`: its source with its changes made."""
    source = root / derived.source
    if not source.is_file():
        raise DerivationError(f"{derived.path}: its source {derived.source} is no file")
    return apply(derived, source.read_bytes())


def apply(derived: Derived, content: bytes) -> bytes:
    """`content` (the bytes of the source of `derived`) with the changes of `derived` made."""
    for change in derived.changes:
        old = _lines(change.old)
        # Only whole lines match: at the start of the text or right after a line feed.
        starts = [at for at in _find_all(content, old) if at == 0 or content[at - 1:at] == b"\n"]
        if len(starts) != 1:
            found = "nowhere" if not starts else f"{len(starts)} times"
            raise DerivationError(f"{derived.path}: the lines {change.old!r} are {found} in what "
                                  f"{derived.source} gives (they must be there exactly once)")
        at = starts[0]
        content = content[:at] + _lines(change.new) + content[at + len(old):]
    return content


def _find_all(content: bytes, needle: bytes) -> list[int]:
    found, at = [], content.find(needle)
    while at != -1:
        found.append(at)
        at = content.find(needle, at + 1)
    return found


def write_all(out: Path, root: Path = ROOT) -> None:
    for path, derived in sorted(declarations(root).items()):
        content = derive(derived, root)
        target = out / path
        if target.is_file() and target.read_bytes() == content:
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(content)


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=Path, default=ROOT, help="the resources directory")
    action = parser.add_mutually_exclusive_group(required=True)
    action.add_argument("--out", type=Path, help="write every derived file below this directory")
    action.add_argument("--show", metavar="PATH", help="print one derived file")
    args = parser.parse_args(argv)
    try:
        if args.out:
            write_all(args.out, args.root)
        else:
            found = declarations(args.root)
            if args.show not in found:
                raise DerivationError(f"{args.show} is not declared in resources/{DECLARATIONS}")
            sys.stdout.buffer.write(derive(found[args.show], args.root))
    except DerivationError as error:
        print(f"derive_resources: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
