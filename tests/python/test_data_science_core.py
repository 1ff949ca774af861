"""The data-science functions of the module up to their first core step: reading the caller's
JSON (failures in the Debug form of the reader's error) and decoding stored messages.

Rooms of particular versions compile once those versions are built; which version tags are
accepted grows with them, so unknown-tag messages are checked here only up to the list of tags.
"""

import pytest

import _vob_py
from support.versions import UNKNOWN_TAG

DECODE = "Failed to decode input: "


def debug(message, line, column):
    """The Debug form of a JSON reader error, as the module quotes it."""
    quoted = message.replace("\\", "\\\\").replace('"', '\\"')
    return f'Error("{quoted}", line: {line}, column: {column})'


def failure(function, *arguments):
    with pytest.raises(OSError) as raised:
        function(*arguments)
    assert type(raised.value) is OSError
    assert len(raised.value.args) == 1
    return raised.value.args[0]


READERS = [
    pytest.param(_vob_py.compile_data_science_data_room, id="compile"),
    pytest.param(_vob_py.upgrade_data_science_data_room_to_latest, id="upgrade"),
]


@pytest.mark.parametrize("read", READERS)
@pytest.mark.parametrize("text, message, line, column", [
    ("", "EOF while parsing a value", 1, 0),
    (" \n\t", "EOF while parsing a value", 2, 1),
    ("{}", "expected value", 1, 2),
    ("[]", "expected value", 1, 1),
    ("null", "expected value", 1, 1),
    ('{1:{}}', "invalid type: integer `1`, expected variant identifier", 1, 2),
])
def test_envelope_shape_errors_in_debug_form(read, text, message, line, column):
    assert failure(read, text) == DECODE + debug(message, line, column)


@pytest.mark.parametrize("read", READERS)
@pytest.mark.parametrize("text, tag", [
    ('{"v3":{}}', "v3"),
    (f'{{"{UNKNOWN_TAG}":{{}}}}', UNKNOWN_TAG),
    ('{"V16":{}}', "V16"),
    ('{"v016":{}}', "v016"),
    (' { "v4 " : {} } ', "v4 "),
    ('"v3"', "v3"),
])
def test_unknown_version_tags_are_refused(read, text, tag):
    message = failure(read, text)
    assert message.startswith(DECODE + f'Error("unknown variant `{tag}`, ')
    assert ", line: 1, column: " in message


@pytest.mark.parametrize("read", READERS)
def test_reader_messages_are_quoted_in_the_debug_form(read):
    message = failure(read, '"a\\"b\\\\c"')
    assert message.startswith(DECODE + 'Error("unknown variant `a\\"b\\\\c`, ')


def test_commit_reading_needs_a_context_first():
    with pytest.raises(TypeError) as raised:
        _vob_py.compile_data_science_commit("", None)
    assert str(raised.value).startswith("argument 'context': ")


DATA_ROOM_DECODE = "Failed to verify: failed to decode DataRoom: DecodeError { description: "
COMMIT_DECODE = "Failed to verify: failed to decode ConfigurationCommit: DecodeError { description: "
EMPTY_DATA_ROOM = b"\x00"  # a DataRoom with no fields, length-delimited


@pytest.mark.parametrize("data_room, commits, high_level, expected", [
    # The stored DataRoom first, even when the rest is bad too.
    (b"", [b""], b"", DATA_ROOM_DECODE),
    (b"\x05\x0a", [], b"{}", DATA_ROOM_DECODE),
    # Then the commits in order; bytes after a length-delimited message are ignored.
    (EMPTY_DATA_ROOM + b"\xff", [b"\x00", b"", b"\x05"], b"", COMMIT_DECODE),
    # Then the stored JSON, in the Debug form after its own prefix.
    (EMPTY_DATA_ROOM, [b"\x00"], b"", "Failed to verify: " + DECODE + debug("EOF while parsing a value", 1, 0)),
    (EMPTY_DATA_ROOM, [], [91, 93], "Failed to verify: " + DECODE + debug("expected value", 1, 1)),
    (EMPTY_DATA_ROOM, [], b'{"v3":{}}', "Failed to verify: " + DECODE + 'Error("unknown variant `v3`, '),
])
def test_verify_data_room_failures_in_step_order(data_room, commits, high_level, expected):
    assert failure(_vob_py.verify_data_room, data_room, commits, high_level).startswith(expected)


def test_verify_data_room_names_the_decoder_fault():
    assert failure(_vob_py.verify_data_room, b"", [], b"") == (
        'Failed to verify: failed to decode DataRoom: DecodeError { description: "invalid varint", stack: [] }')


def test_verify_data_room_checks_argument_kinds_first():
    with pytest.raises(TypeError) as raised:
        _vob_py.verify_data_room("", [b""], "")
    assert str(raised.value).startswith("argument 'low_level_data_room': ")
