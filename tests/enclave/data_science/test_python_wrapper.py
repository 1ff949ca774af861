"""The safe-error wrapper of Python scripting nodes runs the user's script as the container does,
and the two scripts whose text is fixed keep it."""

import pytest

from ds_enclave import MATCH_FILTER, WRAPPER


@pytest.mark.parametrize("path, size, lines", [(WRAPPER, 277, 14), (MATCH_FILTER, 148, 2)])
def test_fixed_texts_keep_their_bytes(path, size, lines):
    """Rooms carry these texts byte for byte, and stored rooms are verified against them."""
    data = path.read_bytes()
    assert (len(data), data.count(b"\n")) == (size, lines)
    assert data.isascii() and data.endswith(b"\n") and b"\r" not in data
    compile(data, path.name, "exec")


def run_wrapped(script_enclave, user_script, **inputs):
    """A Python scripting container without custom environment: the wrapper as "script.py", the
    user's script as "__main_script.py", the dependencies under their names."""
    script_enclave.enclave.add_program("python", '#!/bin/sh\nexec python3 "$@"\n')
    mounts = {"script.py": WRAPPER, **inputs, "__main_script.py": user_script}
    return script_enclave.run_node(["python", "/input/script.py"], mounts)


def test_user_script_runs_as_an_import(script_enclave):
    user = (
        "import sys\n"
        "rows = open('/input/Sales').read().splitlines()\n"
        "with open('/output/summary.txt', 'w') as out:\n"
        "    out.write(f'{__name__} {len(rows)} {sys.path[-1]}')\n"
    )
    run = run_wrapped(script_enclave, user, Sales="a\nb\nc\n")
    assert run.status == 0, run.log
    assert (script_enclave.output / "summary.txt").read_text() == "__main_script 3 /input"


@pytest.mark.parametrize("raise_line, expected", [
    ("raise ValueError('boom')", "ValueError: boom"),
    ("from kelvarion_util.error import SafeError\nraise SafeError('shown to users')",
     "Error: shown to users"),
])
def test_failures_are_reported_through_the_safe_error_context(script_enclave, raise_line, expected):
    run = run_wrapped(script_enclave, "x = 1\n" + raise_line + "\n")
    assert run.status == 1
    assert expected in run.log
    # Stack traces name the user's script as the user knows it.
    assert "__main_script.py" not in run.log
    if expected.startswith("ValueError"):
        assert 'File "/input/main_script.py", line 2' in run.log
