"""Decoding stored rooms and commits takes memory within a bounded multiple of the input, whatever
shape the input takes: many empty or nearly empty configuration elements, permissions or
modifications (a few bytes each on the wire), or many tiny commits. Each shape is decoded in a
fresh interpreter, and how far its peak resident size rises during the one call is compared with
the input's size."""
import pickle
import subprocess
import sys

import pytest

from test_verify_exact import delimited

# Reads the pickled input (the stored DataRoom and the list of stored commits), then reports how far
# the peak resident size rises above the resident size before one verify_data_room call (bytes);
# decoding comes first in that call, and the high-level JSON "{}" fails to read right after it.
CHILD = r"""
import gc
import pickle
import sys

import _vob_py

with open(sys.argv[1], "rb") as pickled:
    data_room, commits = pickle.load(pickled)


def status(key):
    # Sizes of this process's memory in /proc/self/status, in bytes. Unlike ru_maxrss, the peak
    # (VmHWM) belongs to this program, not to the process that started it.
    with open("/proc/self/status") as lines:
        for line in lines:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024
    raise SystemExit("no " + key)


gc.collect()
before = status("VmRSS")
try:
    # Resets the peak to the current size, so that reading the input does not count.
    with open("/proc/self/clear_refs", "w") as clear_refs:
        clear_refs.write("5")
except OSError:
    pass
try:
    _vob_py.verify_data_room(data_room, commits, b"{}")
    raise SystemExit("verified")
except OSError as error:
    assert "Failed to decode input" in str(error), str(error)
print(status("VmHWM") - before)
"""

SIZE = 4_000_000


def room(configuration):
    # DataRoom { initial_configuration (5): DataRoomConfiguration { elements (1): ... } }
    return delimited(b"\x2a" + delimited(configuration))


# Each shape's stored DataRoom and commits, about SIZE bytes in all.
SHAPES = {
    "empty elements": lambda: (room(b"\x0a\x00" * (SIZE // 2)), []),
    "elements with an empty compute node": lambda: (room(b"\x0a\x02\x12\x00" * (SIZE // 4)), []),
    "elements with an empty branch": lambda: (room(b"\x0a\x04\x12\x02\x1a\x00" * (SIZE // 6)), []),
    "elements with an empty attestation": lambda: (room(b"\x0a\x04\x1a\x02\x0a\x00" * (SIZE // 6)), []),
    "empty permissions": lambda: (room(b"\x0a" + delimited(b"\x22" + delimited(b"\x12\x00" * (SIZE // 2)))), []),
    "empty modifications": lambda: (delimited(b"\x0a\x01r"), [delimited(b"\x2a\x00" * (SIZE // 2))]),
    "adds of an empty element": lambda: (delimited(b"\x0a\x01r"), [delimited(b"\x2a\x04\x0a\x02\x0a\x00" * (SIZE // 6))]),
    "tiny commits": lambda: (delimited(b"\x0a\x01r"), [b"\x02\x0a\x00"] * (SIZE // 3)),
}

# The largest multiple of the input's size the call may add to the peak. Before the oneofs kept
# their large cases in boxes, empty elements took 116 times the input, empty modifications 124,
# elements with an empty compute node 64, adds of an empty element 49. What remains is the
# decoded messages themselves (an element is 48 bytes, a modification 16, a compute node 64), the
# copies of the input, and the re-encoding that checks the stored bytes are exact (8 bytes per
# nested message while it is sized). Each decoded commit takes about 200 bytes (its four texts
# and its list, and the copy of its bytes), so three-byte commits are bounded by that.
BOUNDS = [
    ("empty elements", 38),
    ("elements with an empty compute node", 26),
    ("elements with an empty branch", 36),
    ("elements with an empty attestation", 27),
    ("empty permissions", 22),
    ("empty modifications", 22),
    ("adds of an empty element", 27),
    ("tiny commits", 75),
]


@pytest.mark.parametrize("shape, bound", BOUNDS, ids=[shape for shape, _ in BOUNDS])
def test_decoded_memory_is_a_bounded_multiple_of_the_input(shape, bound, tmp_path):
    data_room, commits = SHAPES[shape]()
    input_size = len(data_room) + sum(len(c) for c in commits)
    assert input_size >= SIZE - 8
    pickled = tmp_path / "input.pickle"
    pickled.write_bytes(pickle.dumps((data_room, commits)))
    result = subprocess.run([sys.executable, "-c", CHILD, str(pickled)], capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    growth = int(result.stdout)
    assert growth <= bound * input_size, f"{shape}: {growth / input_size:.1f} times the input"
