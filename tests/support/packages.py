"""Importing an enclave package into the test process.

Several enclave packages share one top-level name (`qj_media_dcr`): the Spark package of the
media-insights rooms, its RA-vazev profiles and the SQLite package of the lookalike rooms. One
pytest process imports them one suite after another, so each import first drops whatever an
earlier suite left under that name in `sys.modules`, and then loads every submodule at once, so
that the suite keeps working with its own modules (attribute access and `sys.modules` lookups
alike) whatever is imported later.
"""

from __future__ import annotations

import importlib
import pkgutil
import sys
from pathlib import Path


def drop(name: str) -> None:
    """Forget the package `name` and its submodules."""
    for module in [m for m in sys.modules if m == name or m.startswith(name + ".")]:
        del sys.modules[module]


def import_fresh(name: str, roots: list[Path | str]):
    """The package `name` found below the first of `roots` that holds it, with all its
    submodules loaded; `roots` are on the module search path only while importing."""
    drop(name)
    paths = [str(root) for root in roots]
    sys.path[:0] = paths
    try:
        package = importlib.import_module(name)
        for info in pkgutil.walk_packages(package.__path__, prefix=name + "."):
            importlib.import_module(info.name)
        return package
    finally:
        for path in paths:
            sys.path.remove(path)
