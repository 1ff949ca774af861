"""The protobuf codec checked against Google's Python protobuf runtime.

The .proto files under tests/proto/oracle are written from the platform's message layouts and
compiled here with grpcio-tools. Every message is filled with varied values by the Python runtime,
handed to vob_proto_tool (a test helper built with the C++ tests) which decodes it with our
decoder and encodes it again with our encoder, and the result is read back by the Python runtime:
the values must survive unchanged and the bytes must be the ones the Python runtime writes.
"""

import importlib
import os
import random
import subprocess
import sys
from pathlib import Path

import pytest
from google.protobuf.descriptor import FieldDescriptor

ROOT = Path(__file__).resolve().parents[2]
PROTO_DIR = ROOT / "tests" / "proto" / "oracle"
PACKAGES = [
    "attestation",
    "data_room",
    "identity_endorsement",
    "gcg",
    "compute_container",
    "static_content",
    "compute_sql",
    "synth_data",
    "compute_s3_sink",
    "dataset_sink",
    "data_source_s3",
    "azure_blob_storage",
]


def varint(n: int) -> bytes:
    out = bytearray()
    while n >= 0x80:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    out.append(n)
    return bytes(out)


def read_varint(data: bytes, pos: int):
    value = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, pos


@pytest.fixture(scope="module")
def modules(tmp_path_factory):
    out = tmp_path_factory.mktemp("oracle_pb2")
    protos = [str(PROTO_DIR / f"{name}.proto") for name in PACKAGES]
    subprocess.run(
        [sys.executable, "-m", "grpc_tools.protoc", f"-I{PROTO_DIR}", f"--python_out={out}", *protos],
        check=True,
    )
    sys.path.insert(0, str(out))
    try:
        return {name: importlib.import_module(f"{name}_pb2") for name in PACKAGES}
    finally:
        sys.path.remove(str(out))


@pytest.fixture(scope="module")
def tool():
    build = Path(os.environ.get("VOB_BUILD_DIR", ROOT / "build" / "dev"))
    path = build / "vob_proto_tool"
    if not path.exists():
        pytest.fail(f"{path} is missing: build the C++ tests (./run-tests builds it)")

    def run(records):
        """records: (mode, message full name, payload) -> [(status, data)]"""
        request = bytearray()
        for mode, name, payload in records:
            command = f"{mode} {name}".encode()
            request += varint(len(command)) + command + varint(len(payload)) + payload
        completed = subprocess.run([str(path), "batch"], input=bytes(request), capture_output=True, check=True)
        results, data, pos = [], completed.stdout, 0
        while pos < len(data):
            status = data[pos]
            length, pos = read_varint(data, pos + 1)
            results.append((status, data[pos : pos + length]))
            pos += length
        assert len(results) == len(records)
        return results

    return run


def all_message_classes(modules):
    classes = []
    for module in modules.values():
        for descriptor in module.DESCRIPTOR.message_types_by_name.values():
            classes.append(getattr(module, descriptor.name))
    return classes


# ---------------------------------------------------------------------------------------------
# Filling messages with values

TEXTS = ["", "a", "é", "日本語", "😀 x", "line\nbreak\t\"quoted\"", "x" * 130]
BYTES = [b"", b"\x00", b"\xff\x00\x80", bytes(range(256)), b"y" * 200]
NUMBERS = {
    FieldDescriptor.TYPE_UINT32: [0, 1, 127, 128, 300, 2**32 - 1],
    FieldDescriptor.TYPE_UINT64: [0, 1, 2**35, 2**63, 2**64 - 1],
    FieldDescriptor.TYPE_INT32: [0, 1, -1, -(2**31), 2**31 - 1],
    FieldDescriptor.TYPE_INT64: [0, 1, -1, -(2**63), 2**63 - 1],
}
FLOATS = [0.0, 1.0, -2.5, 0.125, 3.0e38, -1.0e-30]


def is_synthetic(oneof):
    return len(oneof.fields) == 1 and oneof.name == "_" + oneof.fields[0].name


def scalar_value(field, rng):
    if field.type == FieldDescriptor.TYPE_STRING:
        return rng.choice(TEXTS)
    if field.type == FieldDescriptor.TYPE_BYTES:
        return rng.choice(BYTES)
    if field.type == FieldDescriptor.TYPE_BOOL:
        return rng.choice([False, True])
    if field.type == FieldDescriptor.TYPE_FLOAT:
        return rng.choice(FLOATS)
    if field.type == FieldDescriptor.TYPE_ENUM:
        return rng.choice([v.number for v in field.enum_type.values])
    return rng.choice(NUMBERS[field.type])


def fill(message, rng, depth, variant):
    """Sets every field of `message`; each real oneof gets the member picked by `variant`."""
    descriptor = message.DESCRIPTOR
    skipped = set()
    for oneof in descriptor.oneofs:
        if is_synthetic(oneof):
            continue
        members = list(oneof.fields)
        keep = (variant + depth) % (len(members) + 1)  # one choice in n+1 leaves the oneof unset
        skipped.update(f.name for i, f in enumerate(members) if i != keep)
    for field in descriptor.fields:
        if field.name in skipped:
            continue
        is_map = field.message_type is not None and field.message_type.GetOptions().map_entry
        if is_map:
            target = getattr(message, field.name)
            for _ in range(rng.randrange(4)):
                target[rng.choice(TEXTS)] = rng.choice(TEXTS)
        elif field.is_repeated:
            target = getattr(message, field.name)
            count = rng.randrange(1, 4) if depth < 6 else rng.randrange(2)
            for _ in range(count):
                if field.message_type is not None:
                    fill(target.add(), rng, depth + 1, rng.randrange(100))
                else:
                    target.append(scalar_value(field, rng))
        elif field.message_type is not None:
            if depth >= 9 or rng.random() < 0.2:
                if rng.random() < 0.5:
                    getattr(message, field.name).SetInParent()  # present but empty
                continue
            fill(getattr(message, field.name), rng, depth + 1, rng.randrange(100))
        else:
            setattr(message, field.name, scalar_value(field, rng))


def differs_by_design(message):
    """Whether our bytes for `message` differ from the Python runtime's by design, though both
    decode to the same values. Two places do:
    - a ComputeNode holding both an airlock and a rate limit: its node oneof is written at its
      lowest number (2), so the airlock (6) comes before rate_limiting (5);
    - a map entry with an empty key or value: we leave default key and value out of the entry,
      the Python runtime writes both."""
    name = message.DESCRIPTOR.full_name
    if name == "data_room.ComputeNode":
        if message.WhichOneof("node") == "airlock" and message.HasField("rate_limiting"):
            return True
    if name == "gcg.ExecuteComputeRequest":
        if any(key == "" or value == "" for key, value in message.parameters.items()):
            return True
    for field, value in message.ListFields():
        if field.message_type is None or field.message_type.GetOptions().map_entry:
            continue
        values = value if field.is_repeated else [value]
        if any(differs_by_design(v) for v in values):
            return True
    return False


def framed(message):
    data = message.SerializeToString(deterministic=True)
    return varint(len(data)) + data


def unframe(data):
    length, pos = read_varint(data, 0)
    assert length == len(data) - pos
    return data[pos:]


# ---------------------------------------------------------------------------------------------


def test_every_message_round_trips_through_our_codec(modules, tool):
    cases = []
    for cls in all_message_classes(modules):
        for seed in range(12):
            message = cls()
            if seed > 0:
                fill(message, random.Random(f"{cls.DESCRIPTOR.full_name}/{seed}"), 0, seed)
            cases.append(message)
    results = tool([("roundtrip", m.DESCRIPTOR.full_name, framed(m)) for m in cases])

    by_value_only = 0
    for message, (status, data) in zip(cases, results):
        name = message.DESCRIPTOR.full_name
        assert status == 0, f"{name}: {data.decode(errors='replace')}"
        ours = unframe(data)
        back = type(message).FromString(ours)
        assert back == message, name
        if differs_by_design(message):
            by_value_only += 1
        else:
            assert ours == message.SerializeToString(deterministic=True), name
    assert 0 < by_value_only < len(cases) // 4


def test_the_two_encodings_that_differ_by_design(modules, tool):
    dr = modules["data_room"]
    node = dr.ComputeNode(node_name="a")
    node.airlock.quota_bytes = 1
    node.rate_limiting.window.SetInParent()
    [(status, data)] = tool([("roundtrip", "data_room.ComputeNode", framed(node))])
    assert status == 0
    assert unframe(data) == bytes([10, 1, 97, 50, 2, 8, 1, 42, 2, 10, 0])
    assert dr.ComputeNode.FromString(unframe(data)) == node

    request = modules["gcg"].ExecuteComputeRequest(parameters={"b": "2", "a": "", "": "v"})
    [(status, data)] = tool([("roundtrip", "gcg.ExecuteComputeRequest", framed(request))])
    assert status == 0
    assert unframe(data) == bytes([42, 3, 18, 1, 118, 42, 3, 10, 1, 97, 42, 6, 10, 1, 98, 18, 1, 50])
    assert modules["gcg"].ExecuteComputeRequest.FromString(unframe(data)) == request


def test_unknown_fields_of_any_wire_type_are_dropped(modules, tool):
    unknown = (
        varint(1000 << 3 | 0) + varint(2**40)
        + varint(1001 << 3 | 1) + bytes(8)
        + varint(1002 << 3 | 2) + varint(3) + b"abc"
        + varint(1003 << 3 | 3) + varint(1 << 3 | 0) + varint(5) + varint(1003 << 3 | 4)
        + varint(1004 << 3 | 5) + bytes(4)
    )
    cases = []
    for cls in all_message_classes(modules):
        message = cls()
        fill(message, random.Random(cls.DESCRIPTOR.full_name), 0, 1)
        body = message.SerializeToString(deterministic=True)
        cases.append((message, body, unknown + body + unknown))
    results = tool([("roundtrip", m.DESCRIPTOR.full_name, varint(len(w)) + w) for m, _, w in cases])
    for (message, body, _), (status, data) in zip(cases, results):
        name = message.DESCRIPTOR.full_name
        assert status == 0, f"{name}: {data.decode(errors='replace')}"
        assert type(message).FromString(unframe(data)) == message, name
        if not differs_by_design(message):
            assert unframe(data) == body, name


def test_both_runtimes_refuse_text_that_is_not_utf8(modules, tool):
    body = bytes([10, 2, 0xC3, 0x28])  # DataRoom.id holding an invalid sequence
    with pytest.raises(Exception):
        modules["data_room"].DataRoom.FromString(body)
    [(status, data)] = tool([("roundtrip", "data_room.DataRoom", varint(len(body)) + body)])
    assert status == 1
    assert data == b"failed to decode Protobuf message: DataRoom.id: invalid string value: data is not UTF-8 encoded"


def test_debug_text_names_the_message_and_its_fields(modules, tool):
    dr = modules["data_room"]
    room = dr.DataRoom(id="r", name="n")
    room.governance_protocol.staticDataRoomPolicy.SetInParent()
    room.initial_configuration.elements.add(id="e").computeNode.leaf.is_required = True
    [(s1, single), (s2, pretty)] = tool(
        [("debug", "data_room.DataRoom", framed(room)), ("pretty", "data_room.DataRoom", framed(room))]
    )
    assert (s1, s2) == (0, 0)
    assert single.decode() == (
        'DataRoom { id: "r", name: "n", description: "", governance_protocol: Some(GovernanceProtocol { policy: '
        "Some(StaticDataRoomPolicy(StaticDataRoomPolicy)) }), initial_configuration: Some(DataRoomConfiguration { "
        'elements: [ConfigurationElement { id: "e", element: Some(ComputeNode(ComputeNode { node_name: "", node: '
        "Some(Leaf(ComputeNodeLeaf { is_required: true })), rate_limiting: None })) }] }) }"
    )
    lines = pretty.decode().split("\n")
    assert lines[0] == "DataRoom {" and lines[-1] == "}"
    assert '    id: "r",' in lines
    assert " " * 44 + "is_required: true," in lines
