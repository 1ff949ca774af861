"""Lookalike-media rooms end to end through the module: creation with its features and
requirements, consumed datasets, the reading rules of the envelopes and of the computation, and
the compile of compute versions 1 to 3 (decoded by the independent protobuf oracle in
tests/proto/oracle): element order, permissions per role, the feature switches, the version
differences, the container settings and the role checks. Requests and responses are in
test_lookalike_media_requests.py.
"""

import base64
import json
from pathlib import Path

import pytest

import _vob_py
from support.versions import UNKNOWN_TAG, unknown_variant
from test_media_insights import (by_id, delimited, enclave_spec, failure, ids, image, mounts, parse,  # noqa: F401
                                 pb, permission_names, static_content)

ROOT = Path(__file__).resolve().parents[2]
SCRIPTS = ROOT / "resources" / "scripts" / "lookalike_media" / "compute"

CREATE = "Failed to create LAL DCR: "
COMPILE = "Failed to compile LAL DCR: "
FEATURES = "Failed to get features for LMDCR: "
CONSUMED = "Failed to get consumed datasets for LMDCR: "
UNKNOWN = "Encountered an unknown compute version that is not known to this version of the compiler"

# ---------------------------------------------------------------------------------------------
# Rooms


def compute_input(pb, version=3, **overrides):
    """A computation's creation input of `version`, every switch off."""
    request = {
        "id": "room-id", "name": "Room", "mainPublisherEmail": "pub@x", "mainAdvertiserEmail": "adv@x",
        "publisherEmails": ["pub@x"], "advertiserEmails": ["adv@x"], "observerEmails": ["obs@x"],
        "agencyEmails": ["agy@x"], "enableAuditLogRetrieval": False, "enableDevComputations": False,
        "enableDebugMode": False, "authenticationRootCertificatePem": "PEM",
        "driverEnclaveSpecification": enclave_spec(pb, "driver", 1),
        "pythonEnclaveSpecification": enclave_spec(pb, "python", 2), "matchingIdFormat": "STRING",
    }
    if version == 0:
        del request["enableDebugMode"]
    request.update(overrides)
    return request


def create(pb, version=3, **overrides):
    return _vob_py.create_lookalike_media_data_room_serialized(
        json.dumps({"v3": {f"v{version}": compute_input(pb, version, **overrides)}}))


def room_with(pb, features, version=3, **compute):
    """A stored version 3 room with exactly these features."""
    room = json.loads(create(pb, version))
    room["v3"]["features"] = list(features)
    room["v3"]["compute"][f"v{version}"].update(compute)
    return json.dumps(room)


def compile_room(pb, text):
    return parse(pb.data_room.DataRoom, _vob_py.compile_lookalike_media_data_room_serialized(text))


def legacy_room(pb, **overrides):
    room = {
        "id": "legacy", "name": "Legacy", "mainPublisherEmail": "pub@x", "mainAdvertiserEmail": "adv@x",
        "publisherEmails": ["pub@x"], "advertiserEmails": ["adv@x"], "observerEmails": [], "agencyEmails": [],
        "enableDownloadByPublisher": True, "enableDownloadByAdvertiser": False, "enableDownloadByAgency": False,
        "enableOverlapInsights": True, "enableAuditLogRetrieval": True, "enableDevComputations": True,
        "authenticationRootCertificatePem": "PEM", "driverEnclaveSpecification": enclave_spec(pb, "driver", 1),
        "pythonEnclaveSpecification": enclave_spec(pb, "python", 2), "matchingIdFormat": "EMAIL",
    }
    room.update(overrides)
    return room


def user_permissions(data_room):
    """Permission names per element id of the user-permission elements."""
    return {e.id: permission_names(e.userPermission) for e in data_room.initial_configuration.elements
            if e.WhichOneof("element") == "userPermission"}


def dataset(name):
    return {"name": name, "details": {"type": "DATASET"}}


def prop(name, value):
    return {"name": name, "details": {"type": "PROPERTY", "value": value}}


# ---------------------------------------------------------------------------------------------
# Creation, features, requirements, consumed datasets

EVERYTHING = {"enableAuditLogRetrieval": True, "enableDevComputations": True, "enableDebugMode": True,
              "enableRateLimitingOnPublishDataset": True,
              "modelEvaluation": {"preScopeMerge": [], "postScopeMerge": []}}
ALL_FLAGS = ["ENABLE_AUDIT_LOG_RETRIEVAL", "ENABLE_DEV_COMPUTATIONS", "ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET",
             "ENABLE_TIMER_REPORT", "ENABLE_MODEL_PERFORMANCE_EVALUATION", "ENABLE_DEBUG_MODE",
             "GENERATE_INSIGHTS_COMPUTATION", "NOISY_OUTPUTS"]


@pytest.mark.parametrize("version, overrides, expected", [
    (1, {}, ["ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET", "ENABLE_TIMER_REPORT", "GENERATE_INSIGHTS_COMPUTATION"]),
    (1, {"enableRateLimitingOnPublishDataset": False}, ["ENABLE_TIMER_REPORT", "GENERATE_INSIGHTS_COMPUTATION"]),
    (2, {"enableRateLimitingOnPublishDataset": None, "modelEvaluation": None},
     ["ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET", "ENABLE_TIMER_REPORT", "GENERATE_INSIGHTS_COMPUTATION"]),
    (3, EVERYTHING, ALL_FLAGS),
    (2, EVERYTHING, ALL_FLAGS[:-1]),
    (3, {"modelEvaluation": {"preScopeMerge": [], "postScopeMerge": []}},
     ["ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET", "ENABLE_TIMER_REPORT", "ENABLE_MODEL_PERFORMANCE_EVALUATION",
      "GENERATE_INSIGHTS_COMPUTATION", "NOISY_OUTPUTS"]),
    (0, {"enableRateLimitingOnPublishDataset": False}, ["GENERATE_INSIGHTS_COMPUTATION"]),
    (0, {"enableAuditLogRetrieval": True, "enableDevComputations": True},
     ["ENABLE_AUDIT_LOG_RETRIEVAL", "ENABLE_DEV_COMPUTATIONS", "ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET",
      "GENERATE_INSIGHTS_COMPUTATION"]),
])
def test_creation_sets_the_feature_list(pb, version, overrides, expected):
    room = create(pb, version, **overrides)
    assert _vob_py.get_lookalike_media_data_room_features_serialized(room) == expected
    assert json.loads(room)["v3"]["features"] == expected
    assert list(json.loads(room)["v3"]["compute"]) == [f"v{version}"]


@pytest.mark.parametrize("version, hash_with, optional, last", [
    (0, None, [dataset("DEMOGRAPHICS_DATA"), dataset("EMBEDDINGS_DATA")], "UNHASHED"),
    (1, "SHA256_HEX", [dataset("DEMOGRAPHICS_DATA"), dataset("EMBEDDINGS_DATA"),
                       {"name": "MULTIPLE_MATCHING_ID", "details": {"type": "SUPPORTED"}}], "SHA256_HEX"),
    (3, None, [dataset("DEMOGRAPHICS_DATA"), dataset("EMBEDDINGS_DATA"),
               {"name": "MULTIPLE_MATCHING_ID", "details": {"type": "SUPPORTED"}}], "UNHASHED"),
])
def test_creation_sets_the_requirements(pb, version, hash_with, optional, last):
    room = create(pb, version, matchingIdFormat="EMAIL", hashMatchingIdWith=hash_with)
    assert json.loads(room)["v3"]["consumes"] == {
        "optional": optional,
        "required": [dataset("MATCHING_DATA"), dataset("SEGMENTS_DATA"), prop("MATCHING_DATA_USER_ID_FORMAT", "EMAIL"),
                     prop("MATCHING_DATA_USER_ID_HASHING_ALGORITHM", last)]}
    assert json.loads(_vob_py.get_lookalike_media_data_room_consumed_datasets_serialized(room)) == {
        "optional": ["DEMOGRAPHICS_DATA", "EMBEDDINGS_DATA"], "required": ["MATCHING_DATA", "SEGMENTS_DATA"]}


@pytest.mark.parametrize("version", [1, 2, 3])
def test_creation_writes_the_computation_with_defaults(pb, version):
    compute = json.loads(create(pb, version))["v3"]["compute"][f"v{version}"]
    assert list(compute) == [
        "id", "name", "mainPublisherEmail", "mainAdvertiserEmail", "publisherEmails", "advertiserEmails",
        "observerEmails", "agencyEmails", "enableDebugMode", "matchingIdFormat", "hashMatchingIdWith",
        "modelEvaluation", "authenticationRootCertificatePem", "driverEnclaveSpecification",
        "pythonEnclaveSpecification", "rateLimitPublishDataWindowSeconds", "rateLimitPublishDataNumPerWindow"]
    assert (compute["hashMatchingIdWith"], compute["modelEvaluation"]) == (None, None)
    assert (compute["rateLimitPublishDataWindowSeconds"], compute["rateLimitPublishDataNumPerWindow"]) == (604800, 10)
    given = json.loads(create(pb, version, rateLimitPublishDataWindowSeconds=0, rateLimitPublishDataNumPerWindow=4294967295,
                              modelEvaluation={"preScopeMerge": [{"JACCARD": None}, "JACCARD"], "postScopeMerge": []}))
    given = given["v3"]["compute"][f"v{version}"]
    assert (given["rateLimitPublishDataWindowSeconds"], given["rateLimitPublishDataNumPerWindow"]) == (0, 4294967295)
    assert given["modelEvaluation"] == {"preScopeMerge": ["JACCARD", "JACCARD"], "postScopeMerge": []}


def test_creation_of_compute_version_0_stores_its_own_record(pb):
    compute = json.loads(create(pb, 0))["v3"]["compute"]["v0"]
    assert "enableDebugMode" not in compute and "modelEvaluation" not in compute
    assert len(compute) == 15


@pytest.mark.parametrize("tag", ["v0", "v1", "v2"])
def test_flat_rooms_are_created_unchanged(pb, tag):
    record = legacy_room(pb)
    room = _vob_py.create_lookalike_media_data_room_serialized(json.dumps({tag: record}))
    assert json.loads(room) == {tag: {**record, "hashMatchingIdWith": None}}
    assert list(json.loads(room)[tag])[-1] == "hashMatchingIdWith"
    assert _vob_py.get_lookalike_media_data_room_features_serialized(room) == ["GENERATE_INSIGHTS_COMPUTATION"]
    assert json.loads(_vob_py.get_lookalike_media_data_room_consumed_datasets_serialized(room)) == {
        "optional": ["DEMOGRAPHICS_DATA", "EMBEDDINGS_DATA"], "required": ["MATCHING_DATA", "SEGMENTS_DATA"]}
    assert compile_room(pb, room).id == "legacy"


def test_compute_version_0_compiles(pb):
    assert compile_room(pb, create(pb, 0)).id == "room-id"


# Each creation error names its place in the request text.
@pytest.mark.parametrize("request_, message", [
    ({"v3": {"v2": list(range(19))}}, "invalid type: integer `0`, expected a string at line 1 column 14"),
    ({"v3": {"v2": ["a", "b", "c", "d", [], [], [], [], True, True, True]}},
     "invalid length 12, expected struct CreateLookalikeMediaDcrComputeV2 with 20 elements at line 1 column"),
    ({"v3": {"v1": "x"}}, 'invalid type: string "x", expected struct CreateLookalikeMediaDcrComputeV1 at line 1'),
    ({"v3": {"v3": {}}}, "missing field `id` at line 1 column 14"),
    ({"v3": {UNKNOWN_TAG: {}}},
     f"{unknown_variant('lookalike_media_compute')} at line 1 column {len(UNKNOWN_TAG) + 9}"),
    ({UNKNOWN_TAG: {}}, f"{unknown_variant('lookalike_media_room')} at line 1 column {len(UNKNOWN_TAG) + 3}"),
    ("v3", "invalid type: unit variant, expected newtype variant"),
])
def test_creation_errors(pb, request_, message):
    text = json.dumps(request_, separators=(",", ":"))
    assert failure(_vob_py.create_lookalike_media_data_room_serialized, text).startswith(CREATE + message)


@pytest.mark.parametrize("version", [1, 2, 3])
def test_creation_input_reading_rules(pb, version):
    def error(**overrides):
        text = json.dumps({"v3": {f"v{version}": compute_input(pb, version, **overrides)}})
        return failure(_vob_py.create_lookalike_media_data_room_serialized, text)[len(CREATE):]

    assert error(rateLimitPublishDataWindowSeconds=4294967296).startswith("invalid value: integer `4294967296`")
    assert error(rateLimitPublishDataWindowSeconds=60.5).startswith("invalid type: floating point `60.5`")
    assert error(publisherEmails=None).startswith("invalid type: null, expected a sequence")
    assert error(modelEvaluation={"preScopeMerge": ["roc_curve"], "postScopeMerge": []}).startswith(
        "unknown variant `roc_curve`, expected one of `ROC_CURVE`, `DISTANCE_TO_EMBEDDING`, `JACCARD`")
    text = json.dumps({"v3": {f"v{version}": compute_input(pb, version)}})
    doubled = text.replace('"enableDebugMode"', '"modelEvaluation": null, "modelEvaluation": null, "enableDebugMode"')
    assert failure(_vob_py.create_lookalike_media_data_room_serialized, doubled)[len(CREATE):].startswith(
        "duplicate field `modelEvaluation`")
    missing = compute_input(pb, version)
    del missing["name"], missing["matchingIdFormat"]
    assert failure(_vob_py.create_lookalike_media_data_room_serialized,
                   json.dumps({"v3": {f"v{version}": missing}}))[len(CREATE):].startswith("missing field `name`")
    # The array form in declaration order reads as the object form.
    values = compute_input(pb, version)
    order = ["id", "name", "mainPublisherEmail", "mainAdvertiserEmail", "publisherEmails", "advertiserEmails",
             "observerEmails", "agencyEmails", "enableAuditLogRetrieval", "enableDevComputations", "enableDebugMode",
             "modelEvaluation", "enableRateLimitingOnPublishDataset", "rateLimitPublishDataWindowSeconds",
             "rateLimitPublishDataNumPerWindow", "authenticationRootCertificatePem", "driverEnclaveSpecification",
             "pythonEnclaveSpecification", "matchingIdFormat", "hashMatchingIdWith"]
    as_array = json.dumps({"v3": {f"v{version}": [values.get(key) for key in order]}})
    assert _vob_py.create_lookalike_media_data_room_serialized(as_array) == create(pb, version)
    assert failure(_vob_py.create_lookalike_media_data_room_serialized,
                   json.dumps({"v3": {f"v{version}": [values.get(key) for key in order] + [None]}}))[
        len(CREATE):].startswith("trailing characters")


# ---------------------------------------------------------------------------------------------
# Reading stored rooms

EMPTY_CONSUMES = {"optional": [], "required": []}


def without(record, member):
    return {k: v for k, v in record.items() if k != member}


# Each case turns a readable version 1 record (or nothing) into the stored computation.
UNRECOGNISED = [
    lambda r: None, lambda r: "v1", lambda r: 3, lambda r: [], lambda r: {UNKNOWN_TAG: r},
    lambda r: {"v1": r, "v2": r},
    lambda r: {"V1": r}, lambda r: {"v1": without(r, "enableDebugMode")}, lambda r: {"v1": without(r, "id")},
    *[lambda r, w=w: {"v1": {**r, "rateLimitPublishDataWindowSeconds": w}} for w in (4294967296, -1, 10.5, "1", None)],
    *[lambda r, h=h: {"v1": {**r, "hashMatchingIdWith": h}} for h in ("sha256_hex", "UNHASHED")],
    lambda r: {"v1": {**r, "modelEvaluation": {"preScopeMerge": ["roc_curve"], "postScopeMerge": []}}},
    lambda r: {"v1": list(r.values())[:14]}, lambda r: {"v1": list(r.values()) + [1]},
    lambda r: {"v1": {**r, "enableDebugMode": None}},
]


@pytest.mark.parametrize("make", UNRECOGNISED)
def test_unrecognised_computations_read_as_unknown(pb, make):
    compute = make(json.loads(create(pb, 1))["v3"]["compute"]["v1"])
    consumes = {"optional": [prop("P", "x"), {"name": "U", "details": {"type": "OTHER"}}],
                "required": [dataset("MATCHING_DATA"), dataset("MATCHING_DATA")]}
    room = json.dumps({"v3": {"features": ["A", "A"], "consumes": consumes, "compute": compute}})
    assert failure(_vob_py.compile_lookalike_media_data_room_serialized, room) == COMPILE + UNKNOWN
    assert _vob_py.get_lookalike_media_data_room_features_serialized(room) == ["A", "A"]
    assert json.loads(_vob_py.get_lookalike_media_data_room_consumed_datasets_serialized(room)) == {
        "optional": [], "required": ["MATCHING_DATA", "MATCHING_DATA"]}
    # Written back (by a request that carries the room), the computation is null.
    published = _vob_py.decompile_lookalike_media_response_serialized(
        json.dumps({"publishDataRoom": {"dataRoom": json.loads(room), "showOrganizationLogo": False,
                                        "requirePassword": False}}),
        delimited(b"\x12\x02\x0a\x00"))
    assert json.loads(published) == {"publishDataRoom": {"dataRoomId": ""}}


@pytest.mark.parametrize("version", [1, 2, 3])
def test_computation_reading_rules(pb, version):
    room = json.loads(create(pb, version))
    record = room["v3"]["compute"][f"v{version}"]
    # Array form: 15 values take both rate-limit defaults, 16 values the second one.
    room["v3"]["features"] = ["ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET"]
    values = list({**record, "rateLimitPublishDataWindowSeconds": 7, "rateLimitPublishDataNumPerWindow": 8}.values())
    for length, numbers in [(15, (604800, 10)), (16, (7, 10)), (17, (7, 8))]:
        room["v3"]["compute"] = {f"v{version}": values[:length]}
        window = by_id(compile_room(pb, json.dumps(room)))["audiences"].computeNode.rate_limiting.window
        assert (window.time_window_seconds, window.num_max_executions) == numbers
    # The same object reads under every tag of versions 1 to 3; unknown members are dropped.
    for tag in ["v1", "v2", "v3"]:
        room["v3"]["compute"] = {tag: {**record, "dataPartnerEmails": ["x"], "hashMatchingIdWith": None}}
        text = json.dumps(room)
        assert compile_room(pb, text).id == "room-id"


def test_envelope_reading_errors(pb):
    room = json.loads(create(pb, 3))
    for member in ["features", "consumes", "compute"]:
        partial = {k: v for k, v in room["v3"].items() if k != member}
        assert failure(_vob_py.get_lookalike_media_data_room_features_serialized, json.dumps({"v3": partial})).startswith(
            FEATURES + f"missing field `{member}` at line 1 column")
    as_array = json.dumps({"v3": [room["v3"]["features"], room["v3"]["consumes"], room["v3"]["compute"]]})
    assert _vob_py.get_lookalike_media_data_room_features_serialized(as_array) == room["v3"]["features"]
    cases = [
        ({"v3": [[], EMPTY_CONSUMES]}, "invalid length 2, expected struct LookalikeMediaDcrWrapper with 3 elements"),
        ({"v3": 3}, "invalid type: integer `3`, expected struct LookalikeMediaDcrWrapper"),
        ({"v0": legacy_room(pb), "v1": legacy_room(pb)}, None),
        ({"v3": {"features": [], "consumes": EMPTY_CONSUMES, "compute": None, "compute ": 1}}, ""),
    ]
    for text, message in cases:
        call = _vob_py.get_lookalike_media_data_room_features_serialized
        if message == "":
            assert call(json.dumps(text)) == []
        else:
            error = failure(call, json.dumps(text))
            assert error.startswith(FEATURES + (message or ""))
    doubled = '{"v3":{"features":[],"consumes":{"optional":[],"required":[]},"compute":null,"compute":null}}'
    assert failure(_vob_py.get_lookalike_media_data_room_features_serialized, doubled).startswith(
        FEATURES + "duplicate field `compute`")
    assert failure(_vob_py.get_lookalike_media_data_room_consumed_datasets_serialized,
                   json.dumps(room) + " x").startswith(CONSUMED + "trailing characters at line 1 column")
    # A computation that is not even well-formed JSON fails the whole room.
    broken = '{"v3":{"features":[],"consumes":{"optional":[],"required":[]},"compute":{"v1":[}}}'
    assert failure(_vob_py.get_lookalike_media_data_room_features_serialized, broken).startswith(FEATURES)


# ---------------------------------------------------------------------------------------------
# Compile: the element list and the permissions

STATIC_AND_VALIDATION = [
    "audiences", "__validation_script", "__validation_check", "audiences_validation_config", "audiences_validation",
    "audiences_validation_report", "audiences_validation_check", "matching", "segments", "demographics", "embeddings",
    "activated_audiences.json", "ingest_demographics_script", "ingest_demographics", "ingest_segments_script",
    "ingest_segments", "ingest_embeddings_script", "ingest_embeddings", "ingest_audiences_script", "ingest_audiences",
    "ingest_matching_script", "ingest_matching", "ingest_audiences_report", "qj_media_dcr", "lm_dcr_config.json",
]
COMPUTATIONS = [
    "compute_relevant_users_script.py", "compute_relevant_users", "overlap_basic_script.py", "overlap_basic",
    "consentless_overlap_insights_script.py", "consentless_overlap_insights", "prepare_training_data_script.py",
    "prepare_training_data", "score_users_script.py", "score_users", "create_activated_audiences_script.py",
    "create_activated_audiences", "get_lookalike_audience_script.py", "requested_audience.json",
    "get_lookalike_audience", "modelled_audience_insights_script.py", "modelled_audience_insights",
    "modelled_audience_insights_view_script.py", "modelled_audience_insights_view",
    "view_activated_audiences_script.py", "view_activated_audiences", "view_published_activated_audiences_script.py",
    "view_published_activated_audiences", "compute_audience_sizes_script.py", "compute_audience_sizes",
]
DEBUG_NODES = ["compute_relevant_users", "prepare_training_data", "score_users", "ingest_matching", "ingest_audiences",
               "ingest_demographics", "ingest_embeddings", "ingest_segments", "overlap_basic", "compute_audience_sizes",
               "consentless_overlap_insights", "modelled_audience_insights", "create_activated_audiences"]
QUALITY = ["retrieve_model_quality_report_script.py", "retrieve_model_quality_report"]
USERS = ["permission_advertiser_adv@x", "permission_publisher_pub@x", "permission_observer_obs@x",
         "permission_agency_agy@x"]


def x(node):
    return [f"executeComputePermission:{node}", f"retrieveComputeResultPermission:{node}"]


BASE = {
    "advertiser": ["retrieveDataRoomPermission", "retrievePublishedDatasetsPermission", "updateDataRoomStatusPermission",
                   *x("consentless_overlap_insights"), *x("compute_audience_sizes"), *x("modelled_audience_insights"),
                   *x("view_activated_audiences"), "leafCrudPermission:activated_audiences.json",
                   "leafCrudPermission:audiences", *x("audiences_validation_report"), *x("ingest_audiences_report")],
    "publisher": ["retrieveDataRoomPermission", "retrievePublishedDatasetsPermission", "updateDataRoomStatusPermission",
                  *x("consentless_overlap_insights"), "executeComputePermission:compute_audience_sizes",
                  *x("modelled_audience_insights_view"), *x("get_lookalike_audience"),
                  *x("view_published_activated_audiences"), "leafCrudPermission:matching", "leafCrudPermission:segments",
                  "leafCrudPermission:demographics", "leafCrudPermission:embeddings"],
    "observer": ["retrieveDataRoomPermission", "retrievePublishedDatasetsPermission", *x("consentless_overlap_insights"),
                 "executeComputePermission:compute_audience_sizes"],
    "agency": ["retrieveDataRoomPermission", "retrievePublishedDatasetsPermission", "updateDataRoomStatusPermission",
               *x("consentless_overlap_insights"), *x("compute_audience_sizes"), *x("modelled_audience_insights"),
               *x("view_activated_audiences"), "leafCrudPermission:activated_audiences.json",
               *x("ingest_audiences_report")],
}


def debug_permissions(nodes):
    return [p for node in nodes for p in [*x(f"{node}_log"), *x(f"{node}_timer_report")]]


@pytest.mark.parametrize("version", [1, 2, 3])
@pytest.mark.parametrize("debug, quality, audit, dev", [
    (False, False, False, False), (True, False, False, False), (True, True, True, True), (False, True, False, True),
])
def test_elements_and_permissions(pb, version, debug, quality, audit, dev):
    features = [flag for flag, on in [("ENABLE_DEBUG_MODE", debug), ("ENABLE_MODEL_PERFORMANCE_EVALUATION", quality),
                                      ("ENABLE_AUDIT_LOG_RETRIEVAL", audit), ("ENABLE_DEV_COMPUTATIONS", dev)] if on]
    data_room = compile_room(pb, room_with(pb, features, version))
    observed = DEBUG_NODES + (["retrieve_model_quality_report"] if quality else [])
    debug_ids = [f"{node}{suffix}" for node in observed for suffix in ("_log", "_timer_report")] if debug else []
    assert ids(data_room) == ["attestation_specification-driver", "attestation_specification-python",
                              *STATIC_AND_VALIDATION, *COMPUTATIONS, *(QUALITY if quality else []), *debug_ids,
                              "authentication_method", *USERS]
    assert (data_room.id, data_room.name, data_room.description) == ("room-id", "Room", "Room")
    assert data_room.governance_protocol.WhichOneof("policy") == "affectedDataOwnersApprovePolicy"
    method = by_id(data_room)["authentication_method"].authenticationMethod
    assert method.qj_pki.root_certificate_pem == b"PEM"
    assert not method.HasField("personal_pki") and not method.HasField("dcr_secret")

    permissions = user_permissions(data_room)
    for role, user in zip(BASE, USERS):
        expected = [*(debug_permissions(observed) if debug else []), *BASE[role],
                    *(x("retrieve_model_quality_report") if quality else []),
                    *(["retrieveAuditLogPermission"] if audit else []),
                    *(["executeDevelopmentComputePermission"] if dev and role == "publisher" else [])]
        assert permissions[user] == expected, role
        assert by_id(data_room)[user].userPermission.authentication_method_id == "authentication_method"


def test_permission_counts_without_features(pb):
    counts = {user: len(p) for user, p in user_permissions(compile_room(pb, room_with(pb, []))).items()}
    assert list(counts.values()) == [17, 16, 5, 14]
    debug = user_permissions(compile_room(pb, room_with(pb, ["ENABLE_DEBUG_MODE", "ENABLE_MODEL_PERFORMANCE_EVALUATION"])))
    assert all(p[:56] == debug_permissions(DEBUG_NODES + ["retrieve_model_quality_report"]) for p in debug.values())


@pytest.mark.parametrize("feature", ["enable_debug_mode", "ENABLE_DEBUG_MODE ", " ENABLE_DEBUG_MODE",
                                     "ENABLE_DEV_COMPUTATION", "enable_dev_computations"])
def test_features_match_exactly(pb, feature):
    assert compile_room(pb, room_with(pb, [feature])) == compile_room(pb, room_with(pb, []))


# ---------------------------------------------------------------------------------------------
# Compile: the nodes

def script(version, name):
    folder = "v3" if version == 3 and name in ("consentless_overlap_insights", "modelled_audience_insights") else "v1"
    return (SCRIPTS / folder / f"{name}.py").read_bytes()


MEMORY = 2147483648

# container: (command, mount points, memory request)
CONTAINERS = {
    "ingest_demographics": ("/input/ingest.py", [("ingest.py", "ingest_demographics_script"),
                                                 ("demographics", "demographics")], True),
    "ingest_segments": ("/input/ingest.py", [("ingest.py", "ingest_segments_script"), ("segments", "segments")], True),
    "ingest_embeddings": ("/input/ingest.py", [("ingest.py", "ingest_embeddings_script"),
                                               ("embeddings", "embeddings")], True),
    "ingest_audiences": ("/input/ingest.py", [("ingest.py", "ingest_audiences_script"),
                                              ("audiences", "audiences_validation")], True),
    "ingest_matching": ("/input/ingest.py", [("ingest.py", "ingest_matching_script"),
                                             ("ingest_audiences", "ingest_audiences"), ("matching", "matching")], True),
    "compute_relevant_users": ("/input/run.py", [("run.py", "compute_relevant_users_script.py"),
                                                 ("ingest_embeddings",) * 2, ("ingest_segments",) * 2], True),
    "overlap_basic": ("/input/run.py", [("run.py", "overlap_basic_script.py"), ("ingest_matching",) * 2,
                                        ("ingest_audiences",) * 2, ("compute_relevant_users",) * 2], True),
    "consentless_overlap_insights": ("/input/run.py", [
        ("run.py", "consentless_overlap_insights_script.py"), ("compute_relevant_users",) * 2,
        ("ingest_audiences",) * 2, ("ingest_matching",) * 2, ("ingest_demographics",) * 2,
        ("ingest_segments",) * 2], True),
    "prepare_training_data": ("/input/run.py", [
        ("run.py", "prepare_training_data_script.py"), ("ingest_demographics",) * 2, ("ingest_segments",) * 2,
        ("ingest_embeddings",) * 2, ("compute_relevant_users",) * 2, ("ingest_matching",) * 2,
        ("overlap_basic",) * 2], True),
    "score_users": ("/input/run.py", [("run.py", "score_users_script.py"), ("prepare_training_data",) * 2], False),
    "create_activated_audiences": ("/input/run.py", [("run.py", "create_activated_audiences_script.py"),
                                                     ("activated_audiences.json",) * 2, ("score_users",) * 2], False),
    "get_lookalike_audience": ("/input/run.py", [
        ("run.py", "get_lookalike_audience_script.py"), ("activated_audiences.json",) * 2,
        ("requested_audience.json",) * 2, ("create_activated_audiences",) * 2], False),
    "modelled_audience_insights": ("/input/run.py", [
        ("run.py", "modelled_audience_insights_script.py"), ("create_activated_audiences",) * 2,
        ("ingest_segments",) * 2, ("ingest_demographics",) * 2, ("compute_relevant_users",) * 2], True),
    "compute_audience_sizes": ("/input/run.py", [("run.py", "compute_audience_sizes_script.py"),
                                                 ("score_users",) * 2], False),
    "retrieve_model_quality_report": ("/input/run.py", [("run.py", "retrieve_model_quality_report_script.py"),
                                                        ("score_users",) * 2], False),
}
PACKAGE_AND_CONFIG = [("qj_media_dcr.tar.gz", "qj_media_dcr"), ("lm_dcr_config.json", "lm_dcr_config.json")]
# Containers that mount neither the package nor anything but the configuration last.
VIEWS = {
    "modelled_audience_insights_view": ("/input/run.py", [
        ("run.py", "modelled_audience_insights_view_script.py"), ("modelled_audience_insights",) * 2,
        ("activated_audiences.json",) * 2, ("lm_dcr_config.json",) * 2]),
    "view_activated_audiences": ("/input/run.py", [("run.py", "view_activated_audiences_script.py"),
                                                   ("activated_audiences.json",) * 2, ("lm_dcr_config.json",) * 2]),
    "view_published_activated_audiences": ("/input/view.py", [
        ("view.py", "view_published_activated_audiences_script.py"), ("activated_audiences.json",) * 2,
        ("lm_dcr_config.json",) * 2]),
}


@pytest.mark.parametrize("version", [1, 3])
@pytest.mark.parametrize("debug", [False, True])
def test_containers(pb, version, debug):
    features = ["ENABLE_MODEL_PERFORMANCE_EVALUATION"] + (["ENABLE_DEBUG_MODE"] if debug else [])
    elements = by_id(compile_room(pb, room_with(pb, features, version)))
    expected = {name: (command, mounts_ + PACKAGE_AND_CONFIG, memory)
                for name, (command, mounts_, memory) in CONTAINERS.items()}
    expected.update({name: (command, mounts_, False) for name, (command, mounts_) in VIEWS.items()})
    for name, (command, mount_points, memory) in expected.items():
        element = elements[name]
        config = image(pb, element)
        assert list(config.command) == ["python3", command], name
        assert mounts(pb, element) == mount_points, name
        assert config.output_path == "/output"
        assert (config.enable_logs_on_error, config.enable_logs_on_success) == (debug, debug)
        assert config.HasField("minimum_container_memory_size") == memory, name
        assert config.HasField("extra_chunk_cache_size_to_available_memory_ratio") == memory, name
        if memory:
            assert (config.minimum_container_memory_size,
                    config.extra_chunk_cache_size_to_available_memory_ratio) == (MEMORY, 1.0)
        branch = element.computeNode.branch
        extra = ["audiences_validation_check"] if name == "ingest_audiences" else []
        assert list(branch.dependencies) == [dependency for _, dependency in mount_points] + extra, name
        assert (branch.attestation_specification_id, branch.protocol.version) == ("attestation_specification-python", 2)
        assert not element.computeNode.HasField("rate_limiting")
        assert branch.output_format == 1
        script_node = mount_points[0][1]
        stem = name if name.startswith("ingest_") else script_node.removesuffix("_script.py")
        assert static_content(pb, elements[script_node]) == script(version, stem), name
        assert elements[script_node].computeNode.branch.output_format == 0
        assert (elements[script_node].computeNode.branch.attestation_specification_id,
                elements[script_node].computeNode.branch.protocol.version) == ("attestation_specification-driver", 1)


def test_copy_nodes(pb):
    elements = by_id(compile_room(pb, room_with(pb, ["ENABLE_DEBUG_MODE"])))
    cases = {
        "ingest_audiences_report": ["cp", "/input/upstream/report.json", "/output/report.json"],
        "score_users_log": ["sh", "-c", "cp /input/upstream/container.log /output/ 2> /dev/null || :"],
        "score_users_timer_report": ["sh", "-c", "cp /input/upstream/timer_report.csv /output/ 2> /dev/null || :"],
    }
    for name, command in cases.items():
        config = image(pb, elements[name])
        upstream = "ingest_audiences" if name == "ingest_audiences_report" else "score_users"
        assert list(config.command) == command
        assert mounts(pb, elements[name]) == [("upstream", upstream)]
        assert list(elements[name].computeNode.branch.dependencies) == [upstream]
        assert config.enable_logs_on_error and config.enable_logs_on_success
        assert not config.HasField("minimum_container_memory_size")
        assert not config.HasField("extra_chunk_cache_size_to_available_memory_ratio")
    plain = image(pb, by_id(compile_room(pb, room_with(pb, [])))["ingest_audiences_report"])
    assert plain.enable_logs_on_error and plain.enable_logs_on_success


def test_static_nodes_and_configuration(pb):
    for version, package in [(1, "v1"), (2, "v1"), (3, "v3")]:
        elements = by_id(compile_room(pb, room_with(pb, [], version)))
        assert static_content(pb, elements["qj_media_dcr"]) == (SCRIPTS / package / "qj_media_dcr.tar.gz").read_bytes()
        assert static_content(pb, elements["lm_dcr_config.json"]) == b'{"modelEvaluation":null,"enableDebugMode":false}'
    # The file follows the computation's members; the debug nodes follow the feature: independent.
    evaluation = {"preScopeMerge": ["ROC_CURVE"], "postScopeMerge": ["JACCARD", "JACCARD"]}
    elements = by_id(compile_room(pb, room_with(pb, [], 3, enableDebugMode=True, modelEvaluation=evaluation)))
    assert static_content(pb, elements["lm_dcr_config.json"]) == (
        b'{"modelEvaluation":{"preScopeMerge":["ROC_CURVE"],"postScopeMerge":["JACCARD","JACCARD"]},'
        b'"enableDebugMode":true}')
    assert not any(name.endswith("_log") for name in elements)
    assert not image(pb, elements["score_users"]).enable_logs_on_error
    debug = by_id(compile_room(pb, room_with(pb, ["ENABLE_DEBUG_MODE"], 3)))
    assert static_content(pb, debug["lm_dcr_config.json"]) == b'{"modelEvaluation":null,"enableDebugMode":false}'
    assert "score_users_log" in debug


def test_validation_of_the_audiences(pb):
    for hash_with, expected in [(None, "EMAIL"), ("SHA256_HEX", "HASH_SHA256_HEX")]:
        elements = by_id(compile_room(pb, room_with(pb, [], 3, matchingIdFormat="EMAIL", hashMatchingIdWith=hash_with)))
        assert json.loads(static_content(pb, elements["audiences_validation_config"])) == {
            "version": "v0", "config": {"columns": [
                {"name": "matching_id", "formatType": expected, "allowNull": False},
                {"name": "audience_type", "formatType": "STRING", "allowNull": False}], "table": {}}}


@pytest.mark.parametrize("version, activated_limited", [(1, True), (2, False), (3, False)])
def test_rate_limits(pb, version, activated_limited):
    room = room_with(pb, ["ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET"], version,
                     rateLimitPublishDataWindowSeconds=60, rateLimitPublishDataNumPerWindow=3)
    elements = by_id(compile_room(pb, room))
    limited = [name for name, e in elements.items()
               if e.WhichOneof("element") == "computeNode" and e.computeNode.HasField("rate_limiting")]
    assert limited == ["audiences", "matching", "segments", "demographics", "embeddings",
                       *(["activated_audiences.json"] if activated_limited else [])]
    window = elements["audiences"].computeNode.rate_limiting.window
    assert (window.time_window_seconds, window.num_max_executions) == (60, 3)
    leaves = {name: elements[name].computeNode.leaf.is_required
              for name in ["audiences", "matching", "segments", "demographics", "embeddings", "activated_audiences.json"]}
    assert leaves == {"audiences": True, "matching": True, "segments": True, "demographics": False,
                      "embeddings": False, "activated_audiences.json": False}
    assert elements["requested_audience.json"].computeNode.parameter.is_required


LIMITED = ["ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET"]


# What differs between two compute versions compiling the same room: only the policy's data.
@pytest.mark.parametrize("older, newer, features, differing", [
    (1, 2, [], []),
    (1, 2, ["ENABLE_DEBUG_MODE", "ENABLE_MODEL_PERFORMANCE_EVALUATION"], []),
    (1, 2, LIMITED, ["activated_audiences.json"]),
    (2, 3, LIMITED, ["consentless_overlap_insights_script.py", "modelled_audience_insights_script.py",
                     "qj_media_dcr"]),
    (1, 3, LIMITED, ["activated_audiences.json", "consentless_overlap_insights_script.py",
                     "modelled_audience_insights_script.py", "qj_media_dcr"]),
])
def test_version_differences(pb, older, newer, features, differing):
    a = by_id(compile_room(pb, room_with(pb, features, older)))
    b = by_id(compile_room(pb, room_with(pb, features, newer)))
    assert list(a) == list(b)
    assert sorted(name for name in a if a[name] != b[name]) == differing


# ---------------------------------------------------------------------------------------------
# Compile errors

@pytest.mark.parametrize("compute, message", [
    ({"mainAdvertiserEmail": "nobody", "mainPublisherEmail": "none", "advertiserEmails": []},
     "User nobody is set as the main advertiser, however is not listed in the advertiser list []"),
    ({"advertiserEmails": ["adv@x", 'q"\\\n\u00e9']},
     None),
    ({"mainPublisherEmail": "other", "publisherEmails": ["pub@x", "a\tb"]},
     'User other is set as the main publisher, however is not listed in the publisher list ["pub@x", "a\\tb"]'),
    ({"mainAdvertiserEmail": "z", "advertiserEmails": ["a'\"\\\t\n\r\x00", "\x7f"]},
     'User z is set as the main advertiser, however is not listed in the advertiser list '
     '["a\'\\"\\\\\\t\\n\\r\\0", "\\u{7f}"]'),
    ({"advertiserEmails": ["adv@x", "pub@x"]}, "User pub@x cannot have multiple roles"),
    ({"observerEmails": ["agy@x"]}, "User agy@x cannot have multiple roles"),
    ({"driverEnclaveSpecification": {"id": "d", "attestationProtoBase64": "@@@@", "workerProtocol": 1},
      "advertiserEmails": []},
     "Failed to decode attestation specification: Invalid byte 64, offset 0."),
    ({"pythonEnclaveSpecification": {"id": "p", "attestationProtoBase64": base64.b64encode(b"\x05\x0a").decode(),
                                     "workerProtocol": 1}},
     "failed to decode Protobuf message: "),
])
def test_compile_errors(pb, compute, message):
    room = room_with(pb, [], 3, **compute)
    if message is None:
        data_room = compile_room(pb, room)
        assert [i for i in ids(data_room) if i.startswith("permission_advertiser_")] == [
            "permission_advertiser_adv@x", 'permission_advertiser_q"\\\n\u00e9']
        return
    assert failure(_vob_py.compile_lookalike_media_data_room_serialized, room).startswith(COMPILE + message)


def test_users_and_roles(pb):
    data_room = compile_room(pb, room_with(pb, [], 3, observerEmails=[], agencyEmails=[],
                                           advertiserEmails=["adv@x", "adv@x", "ADV@x"]))
    assert [i for i in ids(data_room) if i.startswith("permission_")] == [
        "permission_advertiser_adv@x", "permission_advertiser_adv@x", "permission_advertiser_ADV@x",
        "permission_publisher_pub@x"]
    assert failure(_vob_py.compile_lookalike_media_data_room_serialized,
                   room_with(pb, [], 3, agencyEmails=["pub@x"], observerEmails=["adv@x"])) == (
        COMPILE + "User adv@x cannot have multiple roles")


def test_compile_is_deterministic_and_length_delimited(pb):
    room = room_with(pb, ALL_FLAGS)
    first = _vob_py.compile_lookalike_media_data_room_serialized(room)
    assert first == _vob_py.compile_lookalike_media_data_room_serialized(room)
    assert parse(pb.data_room.DataRoom, first).id == "room-id"
