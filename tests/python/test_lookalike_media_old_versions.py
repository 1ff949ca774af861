"""Lookalike-media rooms of versions 0 to 2 and compute version 0 through the module: their compile
waits for the enclave resources of their package and says which one is missing, after every other
compile error; a stored compute version 0 reads only with numeric rate limits; and data labs of
version 1 or later are incompatible with the flat rooms. The compiled graphs themselves are tested
in C++ with stand-in resources (tests/cpp/lookalike_media/old_versions_test.cpp).
"""

import json

import pytest

import _vob_py
from test_lookalike_media import COMPILE, UNKNOWN, create, legacy_room
from test_media_insights import enclave_spec, failure, pb  # noqa: F401


def waiting(version, directory):
    return (COMPILE + f"Lookalike-media {version} cannot be compiled yet: its enclave resource "
            f"scripts/lookalike_media/room/{directory}/ingest_demographics.py is not embedded")


def stored(pb, version, **overrides):
    """A stored room of a flat version ("v0" to "v2") or of compute version 0 ("compute v0")."""
    if version == "compute v0":
        room = json.loads(create(pb, 0))
        room["v3"]["compute"]["v0"].update(overrides)
        return json.dumps(room)
    return json.dumps({version: legacy_room(pb, **overrides)})


VERSIONS = [("v0", "room version v0", "v0"), ("v1", "room version v1", "v1"), ("v2", "room version v2", "v2"),
            # Compute version 0 carries the package and scripts of room version 2.
            ("compute v0", "compute version v0", "v2")]


@pytest.mark.parametrize("version, name, directory", VERSIONS)
def test_compile_waits_for_the_enclave_resources(pb, version, name, directory):
    assert failure(_vob_py.compile_lookalike_media_data_room_serialized, stored(pb, version)) == waiting(name, directory)


@pytest.mark.parametrize("version", [v for v, _, _ in VERSIONS])
@pytest.mark.parametrize("overrides, message", [
    # The graph's errors first, then the role checks in order; the missing resource only after them.
    ({"driverEnclaveSpecification": {"id": "d", "attestationProtoBase64": "!", "workerProtocol": 1},
      "advertiserEmails": []}, "Failed to decode attestation specification: "),
    ({"advertiserEmails": [], "publisherEmails": []},
     "User adv@x is set as the main advertiser, however is not listed in the advertiser list []"),
    ({"publisherEmails": ["Pub@x"]},
     'User pub@x is set as the main publisher, however is not listed in the publisher list ["Pub@x"]'),
    ({"observerEmails": ["pub@x"]}, "User pub@x cannot have multiple roles"),
])
def test_compile_errors_come_before_the_missing_resource(pb, version, overrides, message):
    assert failure(_vob_py.compile_lookalike_media_data_room_serialized,
                   stored(pb, version, **overrides)).startswith(COMPILE + message)


def test_compute_version_0_reads_only_numeric_rate_limits(pb):
    # Absent members take their defaults and the computation is recognised ...
    room = json.loads(create(pb, 0))
    compute = room["v3"]["compute"]["v0"]
    del compute["rateLimitPublishDataWindowSeconds"], compute["rateLimitPublishDataNumPerWindow"]
    assert (failure(_vob_py.compile_lookalike_media_data_room_serialized, json.dumps(room))
            == waiting("compute version v0", "v2"))
    # ... a null one is no number, so the computation is not one the compiler knows.
    for member in ["rateLimitPublishDataWindowSeconds", "rateLimitPublishDataNumPerWindow"]:
        assert (failure(_vob_py.compile_lookalike_media_data_room_serialized, stored(pb, "compute v0", **{member: None}))
                == COMPILE + UNKNOWN)


def data_lab(pb, version, matching_format="STRING", hashing=None):
    from test_data_lab import create as create_lab
    members = {"matchingIdFormat": matching_format, "matchingIdHashingAlgorithm": hashing}
    if version >= 2:
        members["hasSegments"] = True
    return create_lab(pb, version, **members)


@pytest.mark.parametrize("tag", ["v0", "v1", "v2"])
@pytest.mark.parametrize("lab_version", range(16))
def test_data_labs_of_version_1_or_later_are_incompatible_with_flat_rooms(pb, tag, lab_version):
    room = json.dumps({tag: legacy_room(pb, matchingIdFormat="STRING")})
    assert _vob_py.is_data_lab_compatible_with_lookalike_media_dcr_serialized(
        data_lab(pb, lab_version), room) is (lab_version == 0)


@pytest.mark.parametrize("tag", ["v0", "v1", "v2"])
@pytest.mark.parametrize("lab, room, compatible", [
    # A version 0 data lab fits a flat room whose matching id has its format and hashing.
    (("EMAIL", None), ("EMAIL", None), True),
    (("EMAIL", "SHA256_HEX"), ("EMAIL", "SHA256_HEX"), True),
    (("STRING", None), ("EMAIL", None), False),
    (("EMAIL", None), ("EMAIL", "SHA256_HEX"), False),
])
def test_version_0_data_labs_and_the_matching_id(pb, tag, lab, room, compatible):
    text = json.dumps({tag: legacy_room(pb, matchingIdFormat=room[0], hashMatchingIdWith=room[1])})
    assert _vob_py.is_data_lab_compatible_with_lookalike_media_dcr_serialized(
        data_lab(pb, 0, *lab), text) is compatible
