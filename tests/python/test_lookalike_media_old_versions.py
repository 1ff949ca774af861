"""Lookalike-media rooms of versions 0 to 2 and compute version 0 through the module: each
compiles into a room that carries its version's embedded enclave resources (decoded by the
independent protobuf oracle in tests/proto/oracle), after the graph's and the role errors; a
stored compute version 0 reads only with numeric rate limits; and data labs of version 1 or later
are incompatible with the flat rooms. The compiled graphs themselves are tested in C++ with
stand-in resources (tests/cpp/lookalike_media/graph_by_version_test.cpp), the resources in
tests/enclave/lookalike_media_old.
"""

import json
from pathlib import Path

import pytest

import _vob_py
from support import resources
from support.versions import numbers
from test_lookalike_media import COMPILE, UNKNOWN, compile_room, create, legacy_room
from test_media_insights import by_id, enclave_spec, failure, mounts, pb, static_content  # noqa: F401

SCRIPTS = Path(__file__).resolve().parents[2] / "resources" / "scripts" / "lookalike_media"


def stored(pb, version, **overrides):
    """A stored room of a flat version ("v0" to "v2") or of compute version 0 ("compute v0")."""
    if version == "compute v0":
        room = json.loads(create(pb, 0))
        room["v3"]["compute"]["v0"].update(overrides)
        return json.dumps(room)
    return json.dumps({version: legacy_room(pb, **overrides)})


# Version -> (the directory of its resources, its package version); compute version 0 carries the
# package and scripts of room version 2.
COMPILED = {"v0": ("v0", "0.1.0"), "v1": ("v1", "0.2.0"), "v2": ("v2", "0.3.0"), "compute v0": ("v2", "0.3.0")}
_PUBLISHER = ["ingest_demographics", "ingest_segments", "ingest_embeddings"]
INGESTION = {"v0": _PUBLISHER + ["ingest_matching_info"], "v1": _PUBLISHER + ["ingest_matching_info"],
             "v2": _PUBLISHER + ["ingest_audiences", "ingest_matching"]}
COMPUTATIONS = ["compute_relevant_users", "overlap_basic", "consentless_overlap_insights", "score_users",
                "create_activated_audiences", "get_lookalike_audience", "modelled_audience_insights",
                "compute_audience_sizes"]
# The views are the scripts the later compute versions run too.
VIEWS = ["modelled_audience_insights_view", "view_activated_audiences", "view_published_activated_audiences"]


@pytest.mark.parametrize("version", sorted(COMPILED))
def test_compiled_room_carries_its_enclave_resources(pb, version):
    directory, package = COMPILED[version]
    room = SCRIPTS / "room" / directory
    elements = by_id(compile_room(pb, stored(pb, version)))
    assert static_content(pb, elements["qj_media_dcr"]) == (room / "qj_media_dcr.tar.gz").read_bytes()
    assert static_content(pb, elements["media_data_room_config.json"]) == b"{}"
    for node in INGESTION[directory]:
        assert static_content(pb, elements[node + "_script"]) == resources.read_bytes(room / f"{node}.py"), node
        assert mounts(pb, elements[node])[0] == ("ingest.py", node + "_script")
    for node in COMPUTATIONS:
        assert static_content(pb, elements[node + "_script.py"]) == resources.read_bytes(room / f"{node}.py"), node
        assert mounts(pb, elements[node])[-1] == (f"qj_media_dcr-{package}.tar.gz", "qj_media_dcr"), node
    for node in VIEWS:
        assert static_content(pb, elements[node + "_script.py"]) == (SCRIPTS / "compute" / "v1" / f"{node}.py").read_bytes()
    # The room's files, and nothing else, are the version's resources.
    assert resources.listing(room) == {
        "qj_media_dcr.tar.gz", *(f"{node}.py" for node in INGESTION[directory] + COMPUTATIONS)}


@pytest.mark.parametrize("version", sorted(COMPILED))
@pytest.mark.parametrize("overrides, message", [
    # The graph's errors first, then the role checks in order.
    ({"driverEnclaveSpecification": {"id": "d", "attestationProtoBase64": "!", "workerProtocol": 1},
      "advertiserEmails": []}, "Failed to decode attestation specification: "),
    ({"advertiserEmails": [], "publisherEmails": []},
     "User adv@x is set as the main advertiser, however is not listed in the advertiser list []"),
    ({"publisherEmails": ["Pub@x"]},
     'User pub@x is set as the main publisher, however is not listed in the publisher list ["Pub@x"]'),
    ({"observerEmails": ["pub@x"]}, "User pub@x cannot have multiple roles"),
])
def test_compile_errors(pb, version, overrides, message):
    assert failure(_vob_py.compile_lookalike_media_data_room_serialized,
                   stored(pb, version, **overrides)).startswith(COMPILE + message)


def test_compute_version_0_reads_only_numeric_rate_limits(pb):
    # Absent members take their defaults and the computation is recognised ...
    room = json.loads(create(pb, 0))
    compute = room["v3"]["compute"]["v0"]
    del compute["rateLimitPublishDataWindowSeconds"], compute["rateLimitPublishDataNumPerWindow"]
    assert by_id(compile_room(pb, json.dumps(room)))["qj_media_dcr"]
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
@pytest.mark.parametrize("lab_version", numbers("data_lab"))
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
