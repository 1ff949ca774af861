"""The module lives in one interpreter of the process at a time: another interpreter's import is
refused while one holds it, and allowed again once that interpreter has shut down. Each case runs
in a fresh process, since this one already holds the module."""
import os
import subprocess
import sys
import textwrap

import pytest

import _vob_py

SCRIPT = textwrap.dedent("""
    import sys
    import _testcapi

    path, outcome = sys.argv[1], sys.argv[2]
    sys.path.insert(0, path)
    USE = (
        "import _vob_py\\n"
        "result = _vob_py.get_lookalike_media_node_names_from_data_lab_data_type('MATCHING_DATA')\\n"
        "result += ' ' + repr(_vob_py.DataLabNode.Users)\\n"
    )
    SUB = (
        "import sys\\n"
        f"sys.path.insert(0, {path!r})\\n"
        "try:\\n"
        + "".join("    " + line + "\\n" for line in USE.splitlines()) +
        "except ImportError as error:\\n"
        "    result = 'ImportError'\\n"
        f"open({outcome!r}, 'w').write(result)\\n"
    )
    results = []
    for step in sys.argv[3:]:
        if step == "sub":
            assert _testcapi.run_in_subinterp(SUB) == 0
            results.append(open(outcome).read())
        else:
            scope = {}
            exec(USE, scope)
            results.append(scope["result"])
    print("|".join(results))
""")

USED = "matching DataLabNode.Users"

CASES = [
    # The main interpreter first: sub-interpreters are refused while it holds the module.
    (["main", "sub", "main"], [USED, "ImportError", USED]),
    # A sub-interpreter first: once it has shut down, the main interpreter imports the module.
    (["sub", "main"], [USED, USED]),
    # One sub-interpreter after another, then the main interpreter, which then holds it.
    (["sub", "sub", "main", "sub"], [USED, USED, USED, "ImportError"]),
]


@pytest.mark.parametrize("steps, expected", CASES)
def test_the_module_passes_from_interpreter_to_interpreter(tmp_path, steps, expected):
    pytest.importorskip("_testcapi")
    run = subprocess.run(
        [sys.executable, "-c", SCRIPT, os.path.dirname(_vob_py.__file__), str(tmp_path / "outcome.txt"), *steps],
        capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip().split("|") == expected
