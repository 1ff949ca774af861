"""A retrieved room is verified as a stored room is: the response decompilers of the three media
families accept a retrieveDataRoom answer only when the DataRoom the driver returns is exactly the
encoding of the room recompiled from its high-level representation, and nothing follows the
response. A DataRoom that decodes to the recompiled room but holds more, or spells it another way,
is refused with the texts of verify_data_room; the rest of the response keeps the ordinary decoding
rules. Every family and version, each case made by changing the bytes of a genuine response."""
import functools
import json

import pytest

import _vob_py
import test_ab_media_compile as ab
import test_lookalike_media as lookalike
import test_lookalike_media_old_versions as lookalike_old
import test_media_insights_v0_v3 as media_insights
from support.oracle import oracle, payload_of
from support.versions import numbers
from test_proto_oracle import read_varint
from test_verify_exact import delimited, varint

FAMILIES = {
    "media-insights": (_vob_py.compile_media_insights_dcr_serialized, _vob_py.decompile_media_insights_response_serialized,
                       "Failed to decompile MIDCR response: "),
    "lookalike": (_vob_py.compile_lookalike_media_data_room_serialized,
                  _vob_py.decompile_lookalike_media_response_serialized, "Failed to decompile LMDCR response: "),
    "RA-vazev": (_vob_py.compile_ab_media_dcr_serialized, _vob_py.decompile_ab_media_response_serialized,
                 "Failed to decompile Duveradu Duziruz response: "),
}

# (family, version, the stored room's JSON)
ROOMS = [
    *[("media-insights", f"v{v}", lambda v=v: media_insights.create(oracle(), v))
      for v in numbers("media_insights")],
    *[("lookalike", v, lambda v=v: lookalike_old.stored(oracle(), v)) for v in ("v0", "v1", "v2", "compute v0")],
    *[("lookalike", f"compute v{v}", lambda v=v: lookalike.create(oracle(), v))
      for v in numbers("lookalike_media_compute")[1:]],
    *[("RA-vazev", f"v{v}", lambda v=v: ab.room_with([], v)) for v in numbers("ab_media")],
]
ROOM_IDS = [f"{family} {version}" for family, version, _ in ROOMS]
RETRIEVE = json.dumps({"retrieveDataRoom": {"dataRoomIdHex": "00"}})
UNKNOWN = "Stored DataRoom differs from the recompiled one: it holds unknown fields or encodes its fields another way"


def response(room_body, high_level, extra=b""):
    """GcgResponse { retrieveDataRoomResponse: { data_room, high_level_representation, <extra> } }."""
    retrieved = b"\x0a" + delimited(room_body) + b"\x1a" + delimited(high_level) + extra
    return delimited(b"\x1a" + delimited(retrieved))


def top_fields(body):
    """The top-level fields of a message body, each as its bytes (key and value)."""
    fields, pos = [], 0
    while pos < len(body):
        key, after = read_varint(body, pos)
        if key & 7 == 2:
            length, start = read_varint(body, after)
            end = start + length
        else:
            end = read_varint(body, after)[1]
        fields.append(body[pos:end])
        pos = end
    return fields


@functools.cache
def genuine(index):
    """The stored room's JSON and the body of its compiled DataRoom."""
    family, _, make = ROOMS[index]
    stored = make()
    return stored, payload_of(FAMILIES[family][0](stored))


def longer_id_length(body):
    """The room's id (its first field) with its length in a varint one byte longer."""
    assert body[0] == 0x0A and body[1] < 0x80
    return b"\x0a" + bytes([body[1] | 0x80, 0]) + body[2:]


def leaf_written_as_3(body):
    """The room with one leaf's is_required (true) written as 3."""
    room = oracle().data_room.DataRoom.FromString(body)
    name = next(e.computeNode.node_name.encode() for e in room.initial_configuration.elements
                if e.WhichOneof("element") == "computeNode" and e.computeNode.WhichOneof("node") == "leaf"
                and e.computeNode.leaf.is_required)
    leaf = b"\x0a" + delimited(name) + b"\x12\x02\x08\x01"
    assert body.count(leaf) == 1
    return body.replace(leaf, leaf[:-1] + b"\x03")


# (case, change of the DataRoom's body)
CHANGES = [
    ("unknown field 99", lambda d: d + b"\x9a\x06\x03abc"),
    ("field 6 set to 1", lambda d: d + b"\x30\x01"),
    ("top-level fields reordered", lambda d: b"".join(reversed(top_fields(d)))),
    ("id given twice, evil-room first", lambda d: b"\x0a\x09evil-room" + d),
    ("overlong varint", longer_id_length),
    ("bool written as 3", leaf_written_as_3),
]


@pytest.mark.parametrize("index", range(len(ROOMS)), ids=ROOM_IDS)
def test_a_genuine_response_decompiles_however_the_rest_of_it_is_spelled(index):
    family = ROOMS[index][0]
    compile_room, decompile = FAMILIES[family][:2]
    stored, body = genuine(index)
    pb = oracle()
    made = pb.gcg.GcgResponse(retrieveDataRoomResponse=pb.gcg.RetrieveDataRoomResponse(
        data_room=pb.data_room.DataRoom.FromString(body), high_level_representation=stored.encode()))
    assert response(body, stored.encode()) == delimited(made.SerializeToString())
    answer = json.loads(decompile(RETRIEVE, response(body, stored.encode())))
    # The answer holds the room (in the family's written form), which compiles to the retrieved one.
    assert list(answer) == ["retrieveDataRoom"] and list(answer["retrieveDataRoom"]) == ["dataRoom"]
    assert payload_of(compile_room(json.dumps(answer["retrieveDataRoom"]["dataRoom"]))) == body
    # Outside the DataRoom, an unknown field and a field out of order are the ordinary decoding's
    # business: dropped and read.
    retrieved = b"\x1a" + delimited(stored.encode()) + b"\x0a" + delimited(body) + b"\x9a\x06\x01x"
    assert json.loads(decompile(RETRIEVE, delimited(b"\x1a" + delimited(retrieved)))) == answer
    # Bytes after a response that carries no room are ignored, as before.
    publish = {"publishDataRoom": {"dataRoom": json.loads(stored), "showOrganizationLogo": False,
                                   "requirePassword": False}}
    created = pb.gcg.GcgResponse(createDataRoomResponse=pb.gcg.CreateDataRoomResponse(data_room_id=b"\xab"))
    assert (json.loads(decompile(json.dumps(publish), delimited(created.SerializeToString()) + b"\x00"))
            == {"publishDataRoom": {"dataRoomId": "ab"}})


@pytest.mark.parametrize("index", range(len(ROOMS)), ids=ROOM_IDS)
@pytest.mark.parametrize("case, change", CHANGES, ids=[c[0] for c in CHANGES])
def test_a_retrieved_room_that_is_not_exactly_its_encoding_is_refused(index, case, change):
    family = ROOMS[index][0]
    decompile, prefix = FAMILIES[family][1:]
    stored, body = genuine(index)
    changed = change(body)
    assert changed != body
    # Decoded, the changed room is the genuine one.
    decoded = oracle().data_room.DataRoom.FromString(changed)
    decoded.DiscardUnknownFields()
    assert decoded == oracle().data_room.DataRoom.FromString(body)
    with pytest.raises(OSError) as raised:
        decompile(RETRIEVE, response(changed, stored.encode()))
    assert str(raised.value) == prefix + UNKNOWN


@pytest.mark.parametrize("index", range(len(ROOMS)), ids=ROOM_IDS)
def test_bytes_after_a_retrieved_room_response_are_refused(index):
    family = ROOMS[index][0]
    decompile, prefix = FAMILIES[family][1:]
    stored, body = genuine(index)
    genuine_response = response(body, stored.encode())
    for after, count in [(b"\x00", "1 byte follows it"), (genuine_response, f"{len(genuine_response)} bytes follow it")]:
        with pytest.raises(OSError) as raised:
            decompile(RETRIEVE, genuine_response + after)
        assert str(raised.value) == prefix + "Stored DataRoom differs from the recompiled one: " + count
