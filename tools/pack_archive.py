#!/usr/bin/env python3
"""Reproducible packer for the enclave package archives that rooms carry.

An archive is a gzip stream of a tar archive holding only regular files, all below one top
directory (the package name), in sorted order, with mode 0644, mtime 0, uid and gid 0 and no
user or group names; the gzip header carries no file name and mtime 0. The same sources give
the same bytes on every run of the same zlib.

A package is packed from one or more source roots: a later root overlays an earlier one file by
file (a version profile that differs in a few modules is a small overlay of the common tree). A
root may also hold a file ".pack-exclude" naming, one relative path a line ("#" starts a comment),
files of the earlier roots that its build leaves out; naming a file that no earlier root holds is
an error. A root may also hold a file ".pack-derive" declaring modules of its build that are a
module of the earlier roots with a few lines changed (an older build's module that lacks one
method of the newer one), in the form of resources/derived.txt (tools/derive_resources.py):
"<path> from <path of the earlier roots>" and the changed lines. The module is made from what the
earlier roots give at pack time, so it follows every change of theirs; a change that no longer
fits is an error. Bytecode caches and hidden files (the exclude and derive lists among them) are
never packed.

    tools/pack_archive.py --prefix qj_media_dcr \
        --out resources/scripts/media_insights/v4/qj_media_dcr.tar.gz \
        resources/packages/spark/common resources/packages/spark/profiles/mi_v4

The committed archives are the ones rooms embed; the tests compare their members with
`collect(...)` of the current sources (`members(...)`), so the bytes never change at build time
and a source edit without a re-pack is caught.
"""

from __future__ import annotations

import argparse
import gzip
import io
import sys
import tarfile
from pathlib import Path

if str(Path(__file__).resolve().parent) not in sys.path:
    sys.path.insert(0, str(Path(__file__).resolve().parent))
import derive_resources  # noqa: E402


def _packable(path: Path, root: Path) -> bool:
    parts = path.relative_to(root).parts
    return (path.is_file()
            and not any(part.startswith(".") or part == "__pycache__" for part in parts)
            and not path.name.endswith((".pyc", "~")))


EXCLUDE_FILE = ".pack-exclude"
DERIVE_FILE = ".pack-derive"


def _excluded(root: Path) -> list[str]:
    listing = root / EXCLUDE_FILE
    if not listing.is_file():
        return []
    names = []
    for line in listing.read_text().splitlines():
        name = line.split("#", 1)[0].strip()
        if name:
            names.append(name)
    return names


def _derive(root: Path, files: dict[str, bytes]) -> None:
    """Adds the modules that `root`'s derive list makes from the files of the earlier roots."""
    listing = root / DERIVE_FILE
    if not listing.is_file():
        return
    try:
        declared = derive_resources.parse(listing.read_text(encoding="utf-8"), str(listing))
    except derive_resources.DerivationError as error:
        raise ValueError(str(error)) from None
    for name, derived in declared.items():
        if (root / name).exists():
            raise ValueError(f"{listing} derives {name!r}, which the root holds as a file")
        if derived.source not in files:
            raise ValueError(f"{listing} derives {name!r} from {derived.source!r}, which no earlier root holds")
        try:
            files[name] = derive_resources.apply(derived, files[derived.source])
        except derive_resources.DerivationError as error:
            raise ValueError(f"{listing}: {error}") from None


def collect(roots: list[Path | str]) -> dict[str, bytes]:
    """The files of the package, relative path -> bytes, later roots overriding earlier ones and
    leaving out what their exclude lists name."""
    files: dict[str, bytes] = {}
    for root in map(Path, roots):
        if not root.is_dir():
            raise FileNotFoundError(f"package source root {root} is not a directory")
        for name in _excluded(root):
            if name not in files:
                raise ValueError(f"{root / EXCLUDE_FILE} leaves out {name!r}, which no earlier root holds")
            del files[name]
        _derive(root, files)
        for path in sorted(root.rglob("*")):
            if _packable(path, root):
                files[path.relative_to(root).as_posix()] = path.read_bytes()
    if not files:
        raise ValueError("a package archive needs at least one file")
    return files


def pack(files: dict[str, bytes], prefix: str) -> bytes:
    """The archive bytes of `files` placed below `prefix/`."""
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.USTAR_FORMAT) as archive:
        for name in sorted(files):
            data = files[name]
            info = tarfile.TarInfo(f"{prefix}/{name}")
            info.size = len(data)
            info.mode = 0o644
            info.mtime = 0
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            info.type = tarfile.REGTYPE
            archive.addfile(info, io.BytesIO(data))
    out = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", fileobj=out, compresslevel=9, mtime=0) as stream:
        stream.write(raw.getvalue())
    return out.getvalue()


def members(archive: bytes) -> dict[str, bytes]:
    """The regular files of an archive, name -> bytes (for comparing with the sources)."""
    result: dict[str, bytes] = {}
    with tarfile.open(fileobj=io.BytesIO(archive), mode="r:gz") as opened:
        for info in opened.getmembers():
            if not info.isreg():
                raise ValueError(f"archive entry {info.name!r} is not a regular file")
            result[info.name] = opened.extractfile(info).read()
    return result


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--prefix", required=True, help="top directory inside the archive")
    parser.add_argument("--out", required=True, type=Path, help="archive file to write")
    parser.add_argument("roots", nargs="+", type=Path, help="source roots, later ones overlay")
    args = parser.parse_args(argv)
    data = pack(collect(args.roots), args.prefix)
    args.out.parent.mkdir(parents=True, exist_ok=True)
    if not args.out.exists() or args.out.read_bytes() != data:
        args.out.write_bytes(data)
    print(f"{args.out}: {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
