"""tools/derive_resources.py: the embedded files that the build derives from another file with a
few lines changed (resources/derived.txt). What the derived files of the tree hold is checked
against their former bytes in tests/cpp/resources/embedded_test.cpp."""

import re

import pytest

from support import resources
from support.resources import derive_resources as tool

SOURCE = b'"""Doc of v2."""\nPACKAGE = "p-0.2"\nx = 1\nxx = 1\n\nrun(x)\nrun(x)\n'


def derive(tmp_path, declarations: str) -> bytes:
    (tmp_path / "scripts").mkdir(exist_ok=True)
    (tmp_path / "scripts" / "new.py").write_bytes(SOURCE)
    (tmp_path / "derived.txt").write_text(declarations)
    found = tool.declarations(tmp_path)
    assert list(found) == ["scripts/old.py"]
    return tool.derive(found["scripts/old.py"], tmp_path)


@pytest.mark.parametrize("changes, expected", [
    # The first line, a line replaced by two, a line dropped, an empty line dropped.
    ('  - """Doc of v2."""\n  + """Doc of v1,\n  + on two lines."""\n',
     b'"""Doc of v1,\non two lines."""\nPACKAGE = "p-0.2"\nx = 1\nxx = 1\n\nrun(x)\nrun(x)\n'),
    ('  - PACKAGE = "p-0.2"\n  + PACKAGE = "p-0.1"\n  - xx = 1\n  -\n  - run(x)\n  + run(x)\n',
     b'"""Doc of v2."""\nPACKAGE = "p-0.1"\nx = 1\nrun(x)\nrun(x)\n'),
    # Whole lines only: "x = 1" is not the end of "xx = 1".
    ("  - x = 1\n", b'"""Doc of v2."""\nPACKAGE = "p-0.2"\nxx = 1\n\nrun(x)\nrun(x)\n'),
    # A change sees what the changes before it left.
    ("  - x = 1\n  + y = 1\n  - y = 1\n  + z = 1\n",
     b'"""Doc of v2."""\nPACKAGE = "p-0.2"\nz = 1\nxx = 1\n\nrun(x)\nrun(x)\n'),
])
def test_changes_make_the_derived_bytes(tmp_path, changes, expected):
    declarations = "# a comment\n\nscripts/old.py from scripts/new.py\n" + changes
    assert derive(tmp_path, declarations) == expected


@pytest.mark.parametrize("declarations, message", [
    ("scripts/old.py from scripts/new.py\n  - y = 1\n", "the lines ['y = 1'] are nowhere in what scripts/new.py gives"),
    ("scripts/old.py from scripts/new.py\n  - run(x)\n", "the lines ['run(x)'] are 2 times in what scripts/new.py gives"),
    ("scripts/old.py from scripts/gone.py\n  - x = 1\n", "scripts/old.py: its source scripts/gone.py is no file"),
])
def test_changes_that_do_not_fit_their_source_are_refused(tmp_path, declarations, message):
    with pytest.raises(tool.DerivationError, match=re.escape(message)):
        derive(tmp_path, declarations)


@pytest.mark.parametrize("declarations, message", [
    ("  - x = 1\n", "derived.txt:1: a changed line before any"),
    ("scripts/old.py from scripts/new.py\n  + x = 1\n", "derived.txt:2: a \"+\" line before any \"-\" line"),
    ("scripts/old.py scripts/new.py\n  - x = 1\n", "derived.txt:1: \"scripts/old.py scripts/new.py\" is neither"),
    ("scripts/old.py from scripts/new.py\n  - x = 1\nscripts/old.py from scripts/new.py\n  - x = 1\n",
     "derived.txt:3: scripts/old.py is declared twice"),
    ("scripts/old.py from scripts/new.py\n", "scripts/old.py changes nothing of scripts/new.py"),
    ("scripts/a.py from scripts/new.py\n  - x = 1\nscripts/old.py from scripts/a.py\n  - x = 1\n",
     "scripts/old.py comes from scripts/a.py, which is derived itself"),
])
def test_malformed_declarations_are_refused(tmp_path, declarations, message):
    (tmp_path / "derived.txt").write_text(declarations)
    with pytest.raises(tool.DerivationError, match=re.escape(message)):
        tool.declarations(tmp_path)


def test_tree_derived_files_are_absent_and_listed():
    # No file stands where a derived one is given; the listing of a directory names it.
    declared = resources.derived()
    assert declared
    for path, derived in declared.items():
        assert not (resources.ROOT / path).exists(), path
        assert (resources.ROOT / derived.source).is_file(), path
        directory, name = path.rsplit("/", 1)
        assert name in resources.listing(directory)
        assert resources.read_bytes(path) == tool.derive(derived, resources.ROOT)
