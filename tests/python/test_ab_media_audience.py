"""The three RA-vazev audience functions through the module: dependencies, lookalike
dependence, parameter payloads, their exact error texts, cycles and large lists."""

import json
import time

import pytest

import _vob_py

ROOT = "ALL_PUBLISHER_USERS"
DEPS = "Failed to get audience dependencies: "
LAL = "Failed to determine if audience depends on lookalike audience for Duveradu Duziruz DCR: "
PAYLOADS = "Failed to get parameter payloads: "
FUNCTIONS = {
    "get_audience_dependencies": DEPS,
    "does_audience_depend_on_lookalike_audience": LAL,
    "get_parameter_payloads": PAYLOADS,
}


def adv(id, **extra):
    return json.dumps({"kind": "advertiser", "id": id, "audience_type": "t", **extra})


def lal(id, seed, **extra):
    return json.dumps({"kind": "lookalike", "id": id, "source_ref": seed, "reach": 10, **extra})


def rule(id, source, *combined, **extra):
    audience = {"kind": "rulebased", "id": id, "source_ref": source, **extra}
    if combined:
        audience["combine"] = [{"operator": "union", "source_ref": c} for c in combined]
    return json.dumps(audience)


def error_of(function, target, audiences):
    with pytest.raises(OSError) as raised:
        getattr(_vob_py, function)(target, audiences)
    assert type(raised.value) is OSError
    return raised.value.args[0]


def payload_ids(text):
    """{r; a b} {r; c} or "-" for no lookalike payload, from the returned JSON."""
    payloads = json.loads(text)

    def show(p):
        return "{%s;%s}" % (p["target_ref"], "".join(" " + a["id"] for a in p["audiences"]))

    return show(payloads["generate"]) + " " + (show(payloads["lal"]) if payloads["lal"] else "-")


GRAPHS = [
    # (name, audiences, target, dependencies, depends on a lookalike, payloads)
    ("advertiser", [adv("A"), adv("B")], "A", [], False, "{A; A} -"),
    ("rule-based on the root", [rule("R", ROOT, "A"), adv("A")], "R", ["A"], False, "{R; A R} -"),
    ("lookalike target", [lal("L", "S"), adv("S")], "L", ["S"], True, "{S; S} {L; L}"),
    ("lookalike of the root as target", [lal("L", ROOT), adv(ROOT)], "L", [], True, "{ALL_PUBLISHER_USERS; ALL_PUBLISHER_USERS} {L; L}"),
    ("chain and combinator", [rule("R", "L", "A"), lal("L", "S"), adv("S"), adv("A")], "R", ["L", "S", "A"], True,
     "{S; S} {R; A L R}"),
    ("seed chain stays in generate", [rule("R", "L"), lal("L", "Q"), rule("Q", ROOT)], "R", ["L", "Q"], True,
     "{Q; Q} {R; L R}"),
    ("seed also reached directly", [rule("R", "L", "S"), lal("L", "S"), adv("S")], "R", ["L", "S"], True,
     "{S; S} {R; L R S}"),
    ("same audience twice", [rule("R", "A", "A"), adv("A")], "R", ["A"], False, "{R; A R} -"),
    ("later audience of an id counts", [lal("X", "A"), adv("A"), adv("X")], "X", [], False, "{X; X} -"),
    ("sorted by bytes", [rule("a", ROOT, "a1", "B1", "_"), adv("a1"), adv("B1"), adv("_")], "a", ["a1", "B1", "_"],
     False, "{a; B1 _ a a1} -"),
    ("first lookalike of the list splits", [rule("R", "L2", "L1"), lal("L1", "S1"), lal("L2", "S2"), adv("S1"), adv("S2")],
     "R", ["L1", "L2", "S1", "S2"], True, "{S1; S1} {R; L1 L2 R S2}"),
    ("first lookalike of the list splits, other order",
     [rule("R", "L2", "L1"), lal("L2", "S2"), lal("L1", "S1"), adv("S1"), adv("S2")],
     "R", ["L2", "L1", "S1", "S2"], True, "{S2; S2} {R; L1 L2 R S1}"),
]


@pytest.mark.parametrize("name, audiences, target, dependencies, on_lookalike, payloads", GRAPHS, ids=[g[0] for g in GRAPHS])
def test_answers(name, audiences, target, dependencies, on_lookalike, payloads):
    # Deterministic: the same list of ids, in list order, on every call.
    for _ in range(3):
        assert _vob_py.get_audience_dependencies(target, audiences) == dependencies
    assert _vob_py.does_audience_depend_on_lookalike_audience(target, audiences) is on_lookalike
    text = _vob_py.get_parameter_payloads(target, tuple(audiences))
    assert payload_ids(text) == payloads
    assert _vob_py.get_parameter_payloads(target, audiences) == text


def test_payload_text_is_compact_without_mutable_parts():
    mutable = {"name": "n", "status": {"published": {}}, "created_at": "2024-01-01"}
    audiences = [adv("A", mutable=mutable, audience_size=5)]
    assert _vob_py.get_parameter_payloads("A", audiences) == (
        '{"generate":{"target_ref":"A","audiences":[{"kind":"advertiser","id":"A","audience_type":"t",'
        '"audience_size":5,"mutable":null}]},"lal":null}')
    audiences = [lal("L", "S", exclude_seed_audience=False, mutable=mutable), adv("S", mutable=mutable)]
    assert _vob_py.get_parameter_payloads("L", audiences) == (
        '{"generate":{"target_ref":"S","audiences":[{"kind":"advertiser","id":"S","audience_type":"t",'
        '"audience_size":null,"mutable":null}]},"lal":{"target_ref":"L","audiences":[{"kind":"lookalike","id":"L",'
        '"source_ref":"S","reach":10,"exclude_seed_audience":false,"mutable":null}]}}')


ERRORS = [
    # (name, audiences, target, message without prefix or with None for every function)
    ("empty list", [], "T", "Audience with id 'T' not found"),
    ("missing target", [adv("A")], "T", "Audience with id 'T' not found"),
    ("missing reference anywhere", [adv("A"), rule("R", "A", "Z")], "A", "Audience with id 'Z' not found"),
    ("back to the target", [rule("T", "A"), rule("A", "T")], "T", "Node with id 'T' cannot be referenced"),
    ("cycle below the target", [rule("T", "A"), lal("A", "B"), rule("B", "A")], "T",
     "Audience with id 'A' is part of a reference cycle"),
    ("self reference", [rule("R", ROOT, "R")], "R", "Audience with id 'R' is part of a reference cycle"),
    ("cycle elsewhere", [adv("X"), rule("R", "C"), rule("C", "D"), rule("D", ROOT, "C")], "X",
     "Audience with id 'C' is part of a reference cycle"),
]


@pytest.mark.parametrize("function", FUNCTIONS)
@pytest.mark.parametrize("name, audiences, target, message", ERRORS, ids=[e[0] for e in ERRORS])
def test_errors_carry_the_function_prefix(function, name, audiences, target, message):
    assert error_of(function, target, audiences) == FUNCTIONS[function] + message


def test_implicit_root_as_target():
    assert _vob_py.get_audience_dependencies(ROOT, []) == []
    assert error_of("does_audience_depend_on_lookalike_audience", ROOT, [adv("A")]) == (
        LAL + "Audience with id 'ALL_PUBLISHER_USERS' does not exist")
    assert error_of("get_parameter_payloads", ROOT, [adv("A")]) == (
        PAYLOADS + "Audience with id 'ALL_PUBLISHER_USERS' not found")
    assert error_of("get_parameter_payloads", "R", [rule("R", "L"), lal("L", ROOT)]) == (
        PAYLOADS + "Audience with id 'ALL_PUBLISHER_USERS' not found")


@pytest.mark.parametrize("function", FUNCTIONS)
@pytest.mark.parametrize("text", [
    "not json",
    '{"id":"A","audience_type":"t"}',
    '{"kind":"Advertiser","id":"A","audience_type":"t"}',
    '{"kind":"advertiser","id":"A"}',
    '{"kind":"advertiser","id":"A","audience_type":"t"} x',
    '{"kind":"lookalike","id":"L","source_ref":"S","reach":10.0}',
    "null",
])
def test_unreadable_audience_is_one_fixed_text(function, text):
    # Read before the target is looked at, and without prefix or position.
    assert error_of(function, "missing", [adv("A"), text, "[["]) == "Failed to convert audience"


@pytest.mark.parametrize("function", FUNCTIONS)
def test_argument_kinds(function):
    call = getattr(_vob_py, function)
    with pytest.raises(TypeError, match="audiences"):
        call("A", adv("A"))
    with pytest.raises(TypeError, match="audiences"):
        call("A", [json.loads(adv("A"))])
    with pytest.raises(TypeError, match="target_ref"):
        call(None, [adv("A")])
    call(target_ref="A", audiences=[adv("A")])


def test_long_chain_and_diamond_finish_fast():
    n = 100_000
    chain = [adv("A0")] + [rule(f"A{i}", f"A{i - 1}") for i in range(1, n)]
    start = time.monotonic()
    deps = _vob_py.get_audience_dependencies(f"A{n - 1}", chain)
    assert len(deps) == n - 1 and deps[0] == "A0"
    assert len(json.loads(_vob_py.get_parameter_payloads(f"A{n - 1}", chain))["generate"]["audiences"]) == n
    assert _vob_py.does_audience_depend_on_lookalike_audience(f"A{n - 1}", chain) is False
    looped = [rule("A0", f"A{n - 1}")] + chain[1:] + [rule("TOP", "A5")]
    assert error_of("get_audience_dependencies", "TOP", looped) == DEPS + "Audience with id 'A5' is part of a reference cycle"

    levels = 60
    diamond = [adv("a0"), adv("b0")]
    for level in range(1, levels):
        diamond += [rule(f"{side}{level}", f"a{level - 1}", f"b{level - 1}") for side in "ab"]
    diamond += [rule("top", f"a{levels - 1}", f"b{levels - 1}"), lal("L", "top")]
    assert len(_vob_py.get_audience_dependencies("L", diamond)) == 2 * levels + 1
    assert payload_ids(_vob_py.get_parameter_payloads("L", diamond)).endswith("{L; L}")
    assert time.monotonic() - start < 20
