"""The examples of the README and of docs/guide.md run against the built module and print what the
text says they print."""

import contextlib
import io
import re
from pathlib import Path

import pytest

from support.versions import latest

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
    (errors, room, commit, pins, verification, upgrade, names, media, features, requests, audiences, media_upgrades,
     not_upgraded, labs, lab_updates) = run_python_blocks(ROOT / "docs" / "guide.md")
    assert errors == 'Failed to decode input: Error("unknown variant `v3`, expected\n'
    size, commits, stored = room.split(" ", 2)
    assert int(size) > 0 and commits == "[]" and stored.startswith("b'{\"v16\":{\"interactive\"")
    size, commit_id = commit.split()
    assert int(size) > 0 and commit_id == "commit-1"
    assert pins == "commit-2\nFailed to compile: History pin does not refer to an existing history\n"
    assert verification == "True\nTrue\n"
    assert upgrade == f"['v{latest('data_science')}']\n"
    assert len(names.split()) == 3
    assert media == ('True True True\n'
                     '{"optional":["DEMOGRAPHICS_DATA","EMBEDDINGS_DATA"],"required":["MATCHING_DATA","SEGMENTS_DATA"]}\n')
    assert features == ("True True\n"
                        "['ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET', 'ENABLE_TIMER_REPORT', "
                        "'GENERATE_INSIGHTS_COMPUTATION', 'NOISY_OUTPUTS']\n"
                        "['MATCHING_DATA', 'SEGMENTS_DATA', 'MATCHING_DATA_USER_ID_FORMAT', "
                        "'MATCHING_DATA_USER_ID_HASHING_ALGORITHM']\n"
                        "{'name': 'DROP_INVALID_ROWS', 'details': {'type': 'SUPPORTED'}}\n")
    assert requests == ('True\n'
                        '{"computeInsights":{"computeNodeName":"compute_insights","jobIdHex":"0aff"}}\n'
                        '{"calculateOverlapBasic":{"computeNodeName":"overlap_basic","jobIdHex":"0aff"}}\n'
                        '{"computeInsights":{"computeNodeName":"compute_insights","jobIdHex":"0aff"}}\n'
                        'Failed to decompile Duveradu Duziruz response: no such room\n')
    assert audiences == "['buyers', 'like-buyers']\nTrue\nbuyers campaign\n"
    assert media_upgrades == f"['v{latest('media_insights')}'] ['v{latest('ab_media')}']\n"
    assert not_upgraded == ("Failed to compile LAL DCR: Encountered an unknown compute version that is not known "
                            "to this version of the compiler\n")
    assert labs == "True True True True\n"
    assert lab_updates == "True matching\ndriver-2 python-2 -----BEGIN CERTIFICATE-----new\n"


def test_guide_calls_every_function_of_the_module():
    import _vob_py

    blocks = re.findall(r"^```python\n(.*?)^```$", (ROOT / "docs" / "guide.md").read_text(), flags=re.S | re.M)
    called = set(re.findall(r"_vob_py\.(\w+)\(", "".join(blocks)))
    functions = {name for name in _vob_py.__all__ if not isinstance(getattr(_vob_py, name), type)}
    assert len(functions) == 37
    assert functions - called == set()


def installed_packages(text: str) -> list[list[str]]:
    """The packages of each apt-get install command of the text, continuation lines joined."""
    commands = re.findall(r"apt-get install((?:[^\n]*\\\n)*[^\n]*)", text)
    return [[word for word in command.replace("\\\n", " ").split() if not word.startswith(("-", ">", "$"))]
            for command in commands]


def test_readme_prerequisites_are_what_ci_installs():
    module, tests, benchmarks = installed_packages((ROOT / "README.md").read_text())
    # What `pip install .` needs comes first, what the tests add after; CI installs the same two lists.
    # The benchmarks' own packages come last, and CI, which runs no benchmark, leaves them out.
    assert {"g++", "libssl-dev", "python3-dev"} <= set(module) and "libgtest-dev" not in module
    assert "sqlite3" in tests and "clang-19" in tests
    assert benchmarks == ["libsimdjson-dev"]
    assert [module, tests] == installed_packages((ROOT / ".ci" / "run").read_text())


@pytest.mark.parametrize("document", ["README.md", "docs/guide.md"])
def test_documents_name_only_functions_the_module_has(document):
    import _vob_py

    text = (ROOT / document).read_text()
    for name in set(re.findall(r"`_?vob_py\.(\w+)|`(\w+)\(", text)):
        function = next(part for part in name if part)
        assert hasattr(_vob_py, function), function
