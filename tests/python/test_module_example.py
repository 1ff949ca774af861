"""The bundled example runs against the built module."""

import os
import subprocess
import sys
from pathlib import Path

import _vob_py

EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "compile_example.py"


def test_compile_example_prints_the_node_names():
    environment = dict(os.environ, PYTHONPATH=os.path.dirname(_vob_py.__file__))
    result = subprocess.run([sys.executable, str(EXAMPLE)], capture_output=True, text=True, env=environment,
                            timeout=60, check=True)
    assert "DataLabNode.Users          -> matching" in result.stdout
    assert "MATCHING_DATA      -> matching" in result.stdout
    assert result.stdout.endswith("a room with a mistake in it, refused as it should be: "
                                  "Failed to compile: No node found for 'sale'\n")
