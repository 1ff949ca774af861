"""Verification vouches for the stored bytes as a whole: a stored DataRoom or ConfigurationCommit
that decodes to the recompiled message but holds more (unknown fields at any depth, bytes after
the message) or spells it another way fails, although decoding alone drops or ignores those
bytes. Mismatch texts stay bounded however large the messages are."""
import json
import time

import pytest

import _vob_py
from test_data_science_v9_v10 import commit, configuration, failure, pin_hex, scripting, sql, static_room, unprefixed
from test_proto_oracle import read_varint

VERIFY = "Failed to verify: "
UNKNOWN = " differs from the recompiled one: it holds unknown fields or encodes its fields another way"


def varint(value):
    out = bytearray()
    while value >= 0x80:
        out.append(value & 0x7F | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def delimited(body):
    return varint(len(body)) + body


def append_inside(body, path, extra):
    """`body` with `extra` appended to the first nested message reached through `path` (a
    length-delimited field number per level), every enclosing length rewritten."""
    if not path:
        return body + extra
    pos = 0
    while pos < len(body):
        key, after_key = read_varint(body, pos)
        wire = key & 7
        if wire == 2:
            length, start = read_varint(body, after_key)
            end = start + length
            if key >> 3 == path[0]:
                try:
                    inner = append_inside(body[start:end], path[1:], extra)
                    return body[:after_key] + delimited(inner) + body[end:]
                except KeyError:
                    pass  # not along this occurrence: try the next
            pos = end
        elif wire == 0:
            pos = read_varint(body, after_key)[1]
        else:
            pos = after_key + {1: 8, 5: 4}[wire]
    raise KeyError(path[0])


def inside(stored, path, extra):
    return delimited(append_inside(unprefixed(stored), path, extra))


def longer_length(stored):
    """The same message with its length written as a varint one byte longer than needed."""
    length, start = read_varint(stored, 0)
    prefix = bytearray(varint(length))
    prefix[-1] |= 0x80
    return bytes(prefix) + b"\x00" + stored[start:]


FIELD_6 = b"\x30\x01"               # an unknown varint field 6
FIELD_99 = b"\x9a\x06\x03abc"       # an unknown field 99 holding three bytes
GROUP_15 = b"\x7b\x08\x01\x7c"      # an unknown group 15 holding a varint

# Path to the compute node's branch of the first added element of a commit.
COMMIT_BRANCH = [5, 1, 1, 2, 3]


@pytest.fixture(scope="module")
def interactive():
    first = commit("c1", pin_hex([]), sql("q1"), ["analyst@example.com"])
    room = json.dumps({"v10": {"interactive": {"initialConfiguration": configuration(), "commits": [first],
                                               "enableAutomergeFeature": True}}})
    return _vob_py.compile_data_science_data_room(room)


ROOM_CASES = [
    # (name, change of the stored DataRoom, change of the stored commits, the text after the prefix)
    ("a byte after the room", lambda d: d + b"\x00", None, "Stored DataRoom differs from the recompiled one: 1 byte follows it"),
    ("a whole room after the room", lambda d: d + d, None,
     "Stored DataRoom differs from the recompiled one: {} bytes follow it"),
    ("unknown field 6 at the top", lambda d: inside(d, [], FIELD_6), None, "Stored DataRoom" + UNKNOWN),
    ("unknown field 99 at the top", lambda d: inside(d, [], FIELD_99), None, "Stored DataRoom" + UNKNOWN),
    ("unknown field in the configuration", lambda d: inside(d, [5], FIELD_99), None, "Stored DataRoom" + UNKNOWN),
    ("unknown group in an element", lambda d: inside(d, [5, 1], GROUP_15), None, "Stored DataRoom" + UNKNOWN),
    ("unknown field in an element's node", lambda d: inside(d, [5, 1, 2], FIELD_99), None, "Stored DataRoom" + UNKNOWN),
    ("unknown field and a byte after it", lambda d: inside(d, [], FIELD_6) + b"\x00", None, "Stored DataRoom" + UNKNOWN),
    ("a longer length prefix", longer_length, None, "Stored DataRoom" + UNKNOWN),
    ("unknown field deep in a commit", None, lambda c: inside(c, COMMIT_BRANCH, FIELD_99),
     "Stored ConfigurationCommit at index 0" + UNKNOWN),
    ("unknown field 6 at the top of a commit", None, lambda c: inside(c, [], FIELD_6),
     "Stored ConfigurationCommit at index 0" + UNKNOWN),
    ("bytes after a commit", None, lambda c: c + b"\x01\x02",
     "Stored ConfigurationCommit at index 0 differs from the recompiled one: 2 bytes follow it"),
]


@pytest.mark.parametrize("name, room_change, commit_change, expected", ROOM_CASES, ids=[c[0] for c in ROOM_CASES])
def test_verify_data_room_refuses_bytes_it_does_not_read(interactive, name, room_change, commit_change, expected):
    out = interactive
    assert _vob_py.verify_data_room(out.data_room, out.commits, out.high_level) == out.high_level.decode()
    data_room = room_change(out.data_room) if room_change else out.data_room
    commits = [commit_change(out.commits[0])] if commit_change else out.commits
    expected = expected.format(len(out.data_room))
    assert failure(_vob_py.verify_data_room, data_room, commits, out.high_level) == VERIFY + expected


COMMIT_CASES = [
    ("unknown field deep in the commit", lambda c: inside(c, COMMIT_BRANCH, FIELD_6), "Stored ConfigurationCommit" + UNKNOWN),
    ("unknown group at the top", lambda c: inside(c, [], GROUP_15), "Stored ConfigurationCommit" + UNKNOWN),
    ("a byte after the commit", lambda c: c + b"\x00",
     "Stored ConfigurationCommit differs from the recompiled one: 1 byte follows it"),
]


@pytest.mark.parametrize("name, change, expected", COMMIT_CASES, ids=[c[0] for c in COMMIT_CASES])
def test_verify_configuration_commit_refuses_bytes_it_does_not_read(name, change, expected):
    base = _vob_py.compile_data_science_data_room(json.dumps({"v10": {"interactive": {
        "initialConfiguration": configuration(), "commits": [], "enableAutomergeFeature": True}}}))
    step = _vob_py.compile_data_science_commit(
        json.dumps({"v10": commit("c1", pin_hex([]), sql("q1"), ["analyst@example.com"])}), base.commit_context)
    high = step.high_level
    assert _vob_py.verify_configuration_commit(step.commit, high, base.commit_context) == high.decode()
    assert failure(_vob_py.verify_configuration_commit, change(step.commit), high, base.commit_context) == VERIFY + expected


@pytest.mark.parametrize("change", [
    # A changed field next to an unknown one: the mismatch is what the caller needs to see.
    lambda d: inside(d.replace(b"analyst@example.com", b"Analyst@example.com"), [], FIELD_6),
    # Bytes added inside a worker configuration (a branch's config) are part of the compared message.
    lambda d: inside(d, [5, 1, 2, 3, 1], FIELD_99),
])
def test_changed_fields_are_reported_as_a_mismatch(interactive, change):
    out = interactive
    message = failure(_vob_py.verify_data_room, change(out.data_room), out.commits, out.high_level)
    assert message.startswith(VERIFY + "Expected: (DataRoom { ") and " but got: (DataRoom { " in message


def test_mismatch_texts_of_large_rooms_stay_bounded():
    # A stored room of one byte against a room whose script takes 1.25 MB: the recompiled room's
    # byte strings show their first bytes and their length, not 1.25 million numbers.
    script = "x = 1\n" * 210_000
    node = scripting("s", [])
    node["kind"]["computation"]["kind"]["scripting"]["mainScript"]["content"] = script
    high = static_room(nodes=[node], participants=[]).encode()
    started = time.perf_counter()
    message = failure(_vob_py.verify_data_room, b"\x00", [], high)
    assert time.perf_counter() - started < 5
    assert message.startswith(VERIFY + 'Expected: (DataRoom { id: "", name: "", description: "", ')
    assert " bytes)]" in message
    assert len(message) < 2 * 1024 * 1024
