"""Decoding stored rooms and commits takes memory within a bounded multiple of the input, whatever
shape the input takes: many empty or nearly empty configuration elements, permissions or
modifications (a few bytes each on the wire), or many tiny commits. Each shape is decoded in a
fresh interpreter, and how far its peak resident size rises during the one call is compared with
the input's size."""
import subprocess
import sys

import pytest

# Builds the input of one shape, then reports its size and how far the peak resident size rises
# above the resident size before one verify_data_room call (bytes); decoding comes first in that
# call, and the high-level JSON "{}" fails to read right after it.
CHILD = r"""
import gc
import sys

import _vob_py


def varint(value):
    out = bytearray()
    while value >= 0x80:
        out.append(value & 0x7F | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def delimited(body):
    return varint(len(body)) + body


def room(configuration):
    # DataRoom { initial_configuration (5): DataRoomConfiguration { elements (1): ... } }
    return delimited(b"\x2a" + delimited(configuration))


shape, size = sys.argv[1], int(sys.argv[2])
data_room, commits = delimited(b"\x0a\x01r"), []
if shape == "empty elements":
    data_room = room(b"\x0a\x00" * (size // 2))
elif shape == "elements with an empty compute node":
    data_room = room(b"\x0a\x02\x12\x00" * (size // 4))
elif shape == "elements with an empty branch":
    data_room = room(b"\x0a\x04\x12\x02\x1a\x00" * (size // 6))
elif shape == "elements with an empty attestation":
    data_room = room(b"\x0a\x04\x1a\x02\x0a\x00" * (size // 6))
elif shape == "empty permissions":
    permissions = b"\x12\x00" * (size // 2)
    data_room = room(b"\x0a" + delimited(b"\x22" + delimited(permissions)))
elif shape == "empty modifications":
    commits = [delimited(b"\x2a\x00" * (size // 2))]
elif shape == "adds of an empty element":
    commits = [delimited(b"\x2a\x04\x0a\x02\x0a\x00" * (size // 6))]
elif shape == "tiny commits":
    commits = [b"\x02\x0a\x00"] * (size // 3)
else:
    raise SystemExit("unknown shape " + shape)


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
    # Resets the peak to the current size, so that building the input does not count.
    with open("/proc/self/clear_refs", "w") as clear_refs:
        clear_refs.write("5")
except OSError:
    pass
try:
    _vob_py.verify_data_room(data_room, commits, b"{}")
    raise SystemExit("verified")
except OSError as error:
    assert "Failed to decode input" in str(error), str(error)
print(len(data_room) + sum(len(c) for c in commits), status("VmHWM") - before)
"""

SIZE = 4_000_000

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
def test_decoded_memory_is_a_bounded_multiple_of_the_input(shape, bound):
    result = subprocess.run([sys.executable, "-c", CHILD, shape, str(SIZE)], capture_output=True, text=True,
                            timeout=300)
    assert result.returncode == 0, result.stderr
    input_size, growth = map(int, result.stdout.split())
    assert input_size >= SIZE - 8
    assert growth <= bound * input_size, f"{shape}: {growth / input_size:.1f} times the input"
