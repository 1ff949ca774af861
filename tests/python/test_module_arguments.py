"""Argument kinds: which Python objects each kind accepts, and how a refused one is reported."""

import pytest

import _vob_py
from module_surface import (BYTE_SEQUENCE, BYTE_SEQUENCES, BYTE_STRING, CONTEXT, FUNCTIONS, NODE, TEXT, TEXTS,
                            plain_value)

Node = _vob_py.DataLabNode


class Index:
    """An integer by the index protocol only."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class Items:
    """A sequence by __getitem__ and __len__ alone."""

    def __init__(self, *items):
        self.items = items

    def __len__(self):
        return len(self.items)

    def __getitem__(self, index):
        return self.items[index]


class Unsized:
    """A sequence that cannot tell its length: the length is only a capacity hint."""

    def __init__(self, *items):
        self.items = items

    def __getitem__(self, index):
        return self.items[index]


class Boastful(Items):
    """A sequence that claims far more items than it yields."""

    def __len__(self):
        return 2 ** 62


class Text(str):
    pass


class Bytes(bytes):
    pass


# One function and argument per kind, through which the kind is exercised.
PROBES = {
    TEXT: ("compile_data_lab_serialized", 0),
    BYTE_STRING: ("compile_lookalike_media_request_serialized", 1),
    BYTE_SEQUENCE: ("verify_data_room", 0),
    BYTE_SEQUENCES: ("verify_data_room", 1),
    TEXTS: ("get_audience_dependencies", 1),
    NODE: ("get_data_lab_node_id", 0),
    CONTEXT: ("compile_data_science_commit", 1),
}

ACCEPTED = [
    (TEXT, ""),
    (TEXT, "{}"),
    (TEXT, "é\u20ac\U0001f600"),
    (TEXT, Text("subclass")),
    (BYTE_STRING, b""),
    (BYTE_STRING, b"\x00\xff"),
    (BYTE_STRING, Bytes(b"subclass")),
    (BYTE_SEQUENCE, b"\x00\xff"),
    (BYTE_SEQUENCE, bytearray(b"ab")),
    (BYTE_SEQUENCE, memoryview(b"ab")),
    (BYTE_SEQUENCE, Bytes(b"ab")),
    (BYTE_SEQUENCE, [0, 255]),
    (BYTE_SEQUENCE, (1, 2)),
    (BYTE_SEQUENCE, range(3)),
    (BYTE_SEQUENCE, [True, False]),
    (BYTE_SEQUENCE, [Index(7)]),
    (BYTE_SEQUENCE, Items(1, 2)),
    (BYTE_SEQUENCE, Unsized(1, 2)),
    (BYTE_SEQUENCE, Boastful(1, 2)),
    (BYTE_SEQUENCE, []),
    (BYTE_SEQUENCES, []),
    (BYTE_SEQUENCES, [b"a", bytearray(b"b"), [1, 2], (3,)]),
    (BYTE_SEQUENCES, (b"a",)),
    (BYTE_SEQUENCES, Items(b"a", [])),
    (TEXTS, []),
    (TEXTS, ["a", Text("b")]),
    (TEXTS, ("a",)),
    (TEXTS, Items("a")),
    (TEXTS, Boastful("a")),
    (NODE, Node.Statistics),
]

# (kind, object, exception, whether the TypeError names the argument)
REFUSED = [
    (TEXT, 1, TypeError),
    (TEXT, None, TypeError),
    (TEXT, b"{}", TypeError),
    (TEXT, ["{}"], TypeError),
    (TEXT, "\udc80", UnicodeEncodeError),
    (BYTE_STRING, bytearray(b"x"), TypeError),
    (BYTE_STRING, memoryview(b"x"), TypeError),
    (BYTE_STRING, "x", TypeError),
    (BYTE_STRING, [1], TypeError),
    (BYTE_STRING, None, TypeError),
    (BYTE_SEQUENCE, "ab", TypeError),
    (BYTE_SEQUENCE, Text("ab"), TypeError),
    (BYTE_SEQUENCE, {1, 2}, TypeError),
    (BYTE_SEQUENCE, {1: 2}, TypeError),
    (BYTE_SEQUENCE, iter([1]), TypeError),
    (BYTE_SEQUENCE, (x for x in [1]), TypeError),
    (BYTE_SEQUENCE, 5, TypeError),
    (BYTE_SEQUENCE, None, TypeError),
    (BYTE_SEQUENCE, [1.0], TypeError),
    (BYTE_SEQUENCE, ["a"], TypeError),
    (BYTE_SEQUENCE, [b"a"], TypeError),
    (BYTE_SEQUENCE, memoryview(b"abcd").cast("B", (2, 2)), TypeError),
    (BYTE_SEQUENCE, [256], OverflowError),
    (BYTE_SEQUENCE, [-1], OverflowError),
    (BYTE_SEQUENCE, [2 ** 70], OverflowError),
    (BYTE_SEQUENCE, [Index(300)], OverflowError),
    (BYTE_SEQUENCES, "ab", TypeError),
    (BYTE_SEQUENCES, ["ab"], TypeError),
    (BYTE_SEQUENCES, [1], TypeError),
    (BYTE_SEQUENCES, [memoryview(b"abcd").cast("B", (2, 2))], TypeError),
    (BYTE_SEQUENCES, b"ab", TypeError),
    (BYTE_SEQUENCES, {b"a"}, TypeError),
    (BYTE_SEQUENCES, iter([b"a"]), TypeError),
    (BYTE_SEQUENCES, [[0], [256]], OverflowError),
    (TEXTS, "MDCR_DATA_NODE_NAMES", TypeError),
    (TEXTS, Text("a"), TypeError),
    (TEXTS, [1], TypeError),
    (TEXTS, [b"a"], TypeError),
    (TEXTS, [{"kind": "advertiser"}], TypeError),
    (TEXTS, {"a"}, TypeError),
    (TEXTS, {"a": "b"}, TypeError),
    (TEXTS, iter(["a"]), TypeError),
    (TEXTS, None, TypeError),
    (TEXTS, ["a", "\udc80"], UnicodeEncodeError),
    (NODE, 1, TypeError),
    (NODE, True, TypeError),
    (NODE, "Users", TypeError),
    (NODE, Node, TypeError),
    (CONTEXT, 1, TypeError),
    (CONTEXT, None, TypeError),
    (CONTEXT, Node.Users, TypeError),
]


def probe(kind, value):
    """Calls the kind's probe function with `value` in the probed place and plain values
    elsewhere (a kind without a plain value, the context, is never needed elsewhere)."""
    name, position = PROBES[kind]
    params = next(params for function, params, *_ in FUNCTIONS if function == name)
    arguments = [plain_value(_vob_py, k) for _, k in params]
    arguments[position] = value
    return getattr(_vob_py, name)(*arguments), params[position][0]


def _case_id(value) -> str:
    """A test id that is the same in every process: objects whose repr holds an address (memory
    views, iterators, generators) are named by their type."""
    text = repr(value)
    if " at 0x" in text:
        return type(value).__name__
    return text[:40]


@pytest.mark.parametrize("kind, value", ACCEPTED, ids=_case_id)
def test_accepted_objects_reach_the_function_body(kind, value):
    # The probes' bodies fail (their families are not built) or answer: either way the
    # arguments were converted.
    try:
        probe(kind, value)
    except OSError:
        pass


@pytest.mark.parametrize("kind, value, exception", REFUSED, ids=_case_id)
def test_refused_objects_raise_before_the_body(kind, value, exception):
    name, position = PROBES[kind]
    argument = next(params for function, params, *_ in FUNCTIONS if function == name)[position][0]
    with pytest.raises(Exception) as raised:
        probe(kind, value)
    assert type(raised.value) is exception
    if exception is TypeError:
        assert str(raised.value).startswith(f"argument '{argument}': ")
    else:
        assert "argument '" not in str(raised.value)


@pytest.mark.parametrize("call, exception, argument", [
    (lambda: _vob_py.verify_data_room("x", "y", "z"), TypeError, "low_level_data_room"),
    (lambda: _vob_py.verify_data_room(b"", "y", "z"), TypeError, "low_level_commits"),
    (lambda: _vob_py.verify_data_room(b"", [[256]], "z"), OverflowError, None),
    (lambda: _vob_py.verify_data_room(b"", [], "z"), TypeError, "high_level"),
    (lambda: _vob_py.get_data_lab_node_id(1, "x"), TypeError, "input"),
    (lambda: _vob_py.compile_lookalike_media_request_serialized(1, bytearray()), TypeError, "input"),
    (lambda: _vob_py.compile_media_insights_request_serialized("{}", bytearray()), TypeError, "user_auth_serialized"),
    (lambda: _vob_py.compile_data_science_commit(1, 1), TypeError, "input"),
    (lambda: _vob_py.get_parameter_payloads(1, "x"), TypeError, "target_ref"),
    (lambda: _vob_py.get_parameter_payloads("\udc80", "x"), UnicodeEncodeError, None),
])
def test_arguments_are_converted_in_order_and_the_first_failure_ends_the_call(call, exception, argument):
    with pytest.raises(Exception) as raised:
        call()
    assert type(raised.value) is exception
    if argument:
        assert str(raised.value).startswith(f"argument '{argument}': ")


def test_text_sequences_are_read_in_order_whatever_their_type():
    flag = "MDCR_DATA_NODE_NAMES"
    for flags in ([flag], (flag,), Items("other", flag), Unsized(flag), [Text(flag)]):
        assert _vob_py.get_data_lab_node_id(Node.Users, flags) == "matching"


def test_a_failed_call_leaves_its_arguments_unchanged():
    commits = [bytearray(b"a"), [1, 2]]
    with pytest.raises(OSError):
        _vob_py.verify_data_room(bytearray(b"x"), commits, [1])
    assert commits == [bytearray(b"a"), [1, 2]]
