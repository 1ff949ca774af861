"""The examples of the README and of docs/guide.md run against the built module and print what the
text says they print."""

import contextlib
import io
import re
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]


def run_python_blocks(path: Path) -> list[str]:
    """Runs the file's python code blocks in order in one namespace; the output of each block."""
    blocks = re.findall(r"^```python\n(.*?)^```$", path.read_text(), flags=re.S | re.M)
    assert blocks, f"{path} has no python examples"
    namespace, outputs = {}, []
    for block in blocks:
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            exec(compile(block, str(path), "exec"), namespace)
        outputs.append(printed.getvalue())
    return outputs


def test_readme_example_prints_its_results():
    (printed,) = run_python_blocks(ROOT / "README.md")
    size, stored, verified = printed.splitlines()
    assert int(size) > 0
    assert stored.startswith("b'{\"v16\":{\"static\":{\"id\":\"c0ffee\"")
    assert verified == "True"


def test_guide_examples_run_in_order():
    errors, room, commit, verification, upgrade, names, media, labs = run_python_blocks(ROOT / "docs" / "guide.md")
    assert errors == 'Failed to decode input: Error("unknown variant `v3`, expected\n'
    size, commits, stored = room.split(" ", 2)
    assert int(size) > 0 and commits == "[]" and stored.startswith("b'{\"v16\":{\"interactive\"")
    size, commit_id = commit.split()
    assert int(size) > 0 and commit_id == "commit-1"
    assert verification == "True\nTrue\n"
    assert upgrade == "['v16']\n"
    assert len(names.split()) == 3
    assert media == ('True True True\n'
                     '{"optional":["DEMOGRAPHICS_DATA","EMBEDDINGS_DATA"],"required":["MATCHING_DATA","SEGMENTS_DATA"]}\n')
    assert labs == "True True True True\n"


@pytest.mark.parametrize("document", ["README.md", "docs/guide.md"])
def test_documents_name_only_functions_the_module_has(document):
    import _vob_py

    text = (ROOT / document).read_text()
    for name in set(re.findall(r"`_?vob_py\.(\w+)|`(\w+)\(", text)):
        function = next(part for part in name if part)
        assert hasattr(_vob_py, function), function
