"""Media-insights rooms of compute versions 4 and 5 end to end through the module: creation,
features and requirements, compile (decoded by the independent protobuf oracle in
tests/proto/oracle), the feature switches, the role checks and the upgrade. Requests and
responses are in test_media_insights_requests.py.
"""

import base64
import importlib
import json
import subprocess
import sys
from pathlib import Path
from types import SimpleNamespace

import pytest

import _vob_py
from support.versions import UNKNOWN_TAG, latest, unknown_variant

ROOT = Path(__file__).resolve().parents[2]
PROTO_DIR = ROOT / "tests" / "proto" / "oracle"
SCRIPTS = ROOT / "resources" / "scripts" / "media_insights"
PACKAGES = ["attestation", "data_room", "compute_container", "static_content", "identity_endorsement", "gcg"]

CREATE = "Failed to create Media Insights DCR: "
COMPILE = "Failed to compile Media Insights DCR: "
UPGRADE = "Failed to upgrade Media Insights DCR: "
LATEST = f"v{latest('media_insights')}"


@pytest.fixture(scope="module")
def pb(tmp_path_factory):
    out = tmp_path_factory.mktemp("mi_pb2")
    protos = [str(PROTO_DIR / f"{name}.proto") for name in PACKAGES]
    subprocess.run([sys.executable, "-m", "grpc_tools.protoc", f"-I{PROTO_DIR}", f"--python_out={out}", *protos],
                   check=True)
    sys.path.insert(0, str(out))
    try:
        return SimpleNamespace(**{name: importlib.import_module(f"{name}_pb2") for name in PACKAGES})
    finally:
        sys.path.remove(str(out))


def varint(n):
    out = bytearray()
    while n >= 0x80:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    out.append(n)
    return bytes(out)


def delimited(payload):
    return varint(len(payload)) + payload


def parse(message_class, data):
    """The one length-delimited message that `data` holds."""
    payload = parse_bytes(data)
    assert data.endswith(payload) and len(data) == len(varint(len(payload))) + len(payload)
    message = message_class()
    message.ParseFromString(payload)
    return message


def failure(function, *args):
    with pytest.raises(OSError) as raised:
        function(*args)
    return str(raised.value)


# ---------------------------------------------------------------------------------------------
# Rooms

def attestation(pb, tag):
    return pb.attestation.AttestationSpecification(
        intelDcap=pb.attestation.AttestationSpecificationIntelDcap(mrenclave=tag, accept_debug=True))


def enclave_spec(pb, spec_id, protocol):
    encoded = delimited(attestation(pb, spec_id.encode()).SerializeToString())
    return {"id": spec_id, "attestationProtoBase64": base64.b64encode(encoded).decode(), "workerProtocol": protocol}


SWITCHES_OFF = {"enableDebugMode": False, "enableInsights": False, "enableLookalike": False,
                "enableRetargeting": False, "enableDataPartner": False, "hideAbsoluteValuesFromInsights": False,
                "enableExclusionTargeting": False}


def create_request(pb, **overrides):
    request = {
        "id": "room-id", "name": "Room", "mainPublisherEmail": "pub@x", "mainAdvertiserEmail": "adv@x",
        "publisherEmails": ["pub@x"], "advertiserEmails": ["adv@x"], "observerEmails": ["obs@x"],
        "agencyEmails": ["agy@x"], **SWITCHES_OFF, "authenticationRootCertificatePem": "PEM",
        "driverEnclaveSpecification": enclave_spec(pb, "driver", 1),
        "pythonEnclaveSpecification": enclave_spec(pb, "python", 2), "matchingIdFormat": "STRING",
    }
    request.update(overrides)
    return request


def create(pb, version=5, **overrides):
    return _vob_py.create_media_insights_dcr_serialized(json.dumps({f"v{version}": create_request(pb, **overrides)}))


def room_with(pb, features, version=5, **compute):
    """A stored room with exactly these features."""
    room = json.loads(create(pb, version))
    room["v0"]["features"] = list(features)
    room["v0"]["compute"][f"v{version}"].update(compute)
    return json.dumps(room)


def compile_room(pb, text):
    return parse(pb.data_room.DataRoom, _vob_py.compile_media_insights_dcr_serialized(text))


def ids(data_room):
    return [e.id for e in data_room.initial_configuration.elements]


def by_id(data_room):
    return {e.id: e for e in data_room.initial_configuration.elements}


def image(pb, element):
    config = pb.compute_container.ContainerWorkerConfiguration()
    config.ParseFromString(parse_bytes(element.computeNode.branch.config))
    return config.static_image


def parse_bytes(data):
    length = shift = position = 0
    while True:
        byte = data[position]
        position += 1
        length |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            break
    return data[position:position + length]


def mounts(pb, element):
    return [(m.path, m.dependency) for m in image(pb, element).mount_points]


def static_content(pb, element):
    config = pb.static_content.StaticContentConfiguration()
    config.ParseFromString(parse_bytes(element.computeNode.branch.config))
    return config.static_content.content


def permission_names(user_permission):
    names = []
    for p in user_permission.permissions:
        kind = p.WhichOneof("permission")
        inner = getattr(p, kind)
        target = getattr(inner, "compute_node_id", "") or getattr(inner, "leaf_node_id", "")
        names.append(f"{kind}:{target}" if target else kind)
    return names


ALL_FEATURES = ["ENABLE_LOOKALIKE", "ENABLE_INSIGHTS", "ENABLE_RETARGETING", "HIDE_ABSOLUTE_VALUES_FROM_INSIGHTS",
                "ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET", "ENABLE_MODEL_PERFORMANCE_EVALUATION",
                "ENABLE_DEBUG_MODE", "ENABLE_DATA_PARTNER", "ENABLE_TIMER_REPORT", "NOISY_OUTPUTS",
                "ENABLE_EXCLUDE_SEED_AUDIENCE", "ENABLE_BATCHED_XGB_TRAINING",
                "ENABLE_UPDATED_INSIGHTS_PRIVACY_POLICY", "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD",
                "ENABLE_EXCLUSION_TARGETING", "ENABLE_EXTENDED_LAL_QUALITY_STATS",
                "FIXED_SEED_AUDIENCE_SIZE_FILTER_BUG"]
FIXED = ["ENABLE_TIMER_REPORT", "NOISY_OUTPUTS", "ENABLE_EXCLUDE_SEED_AUDIENCE", "ENABLE_BATCHED_XGB_TRAINING",
         "ENABLE_UPDATED_INSIGHTS_PRIVACY_POLICY"]


# ---------------------------------------------------------------------------------------------
# Creation

@pytest.mark.parametrize("version, overrides, expected", [
    (5, {}, ["ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET", *FIXED, "ENABLE_EXTENDED_LAL_QUALITY_STATS",
             "FIXED_SEED_AUDIENCE_SIZE_FILTER_BUG"]),
    (5, {"enableRateLimitingOnPublishDataset": False},
     [*FIXED, "ENABLE_EXTENDED_LAL_QUALITY_STATS", "FIXED_SEED_AUDIENCE_SIZE_FILTER_BUG"]),
    (5, {"enableRateLimitingOnPublishDataset": None, "enableAdvertiserAudienceDownload": None},
     ["ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET", *FIXED, "ENABLE_EXTENDED_LAL_QUALITY_STATS",
      "FIXED_SEED_AUDIENCE_SIZE_FILTER_BUG"]),
    (5, {**{k: True for k in SWITCHES_OFF}, "enableRateLimitingOnPublishDataset": True,
         "enableAdvertiserAudienceDownload": True, "modelEvaluation": {"preScopeMerge": [], "postScopeMerge": []}},
     ALL_FEATURES),
    (4, {}, ["ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET", *FIXED, "ENABLE_EXTENDED_LAL_QUALITY_STATS"]),
    (4, {"enableRateLimitingOnPublishDataset": False}, [*FIXED, "ENABLE_EXTENDED_LAL_QUALITY_STATS"]),
    (4, {**{k: True for k in SWITCHES_OFF}, "enableAdvertiserAudienceDownload": True,
         "modelEvaluation": {"preScopeMerge": ["ROC_CURVE"], "postScopeMerge": []}}, ALL_FEATURES[:-1]),
])
def test_creation_sets_the_feature_list(pb, version, overrides, expected):
    room = create(pb, version, **overrides)
    assert _vob_py.get_media_insights_dcr_features_serialized(room) == expected
    assert list(json.loads(room)["v0"]["compute"]) == [f"v{version}"]


def test_creation_writes_the_compute_definition_with_defaults(pb):
    room = json.loads(create(pb))
    compute = room["v0"]["compute"]["v5"]
    assert list(compute) == ["id", "name", "mainPublisherEmail", "mainAdvertiserEmail", "publisherEmails",
                             "advertiserEmails", "observerEmails", "agencyEmails", "dataPartnerEmails",
                             "matchingIdFormat", "hashMatchingIdWith", "modelEvaluation",
                             "authenticationRootCertificatePem", "driverEnclaveSpecification",
                             "pythonEnclaveSpecification", "rateLimitPublishDataWindowSeconds",
                             "rateLimitPublishDataNumPerWindow"]
    assert (compute["rateLimitPublishDataWindowSeconds"], compute["rateLimitPublishDataNumPerWindow"]) == (604800, 10)
    assert compute["dataPartnerEmails"] is None and compute["modelEvaluation"] is None
    given = json.loads(create(pb, rateLimitPublishDataWindowSeconds=0, rateLimitPublishDataNumPerWindow=0))
    assert given["v0"]["compute"]["v5"]["rateLimitPublishDataNumPerWindow"] == 0


def has(name, details):
    return {"has": {"name": name, "details": details}}


DATASET = {"type": "DATASET"}


@pytest.mark.parametrize("overrides, middle, hashing", [
    ({}, [], "UNHASHED"),
    ({"enableInsights": True}, [has("SEGMENTS_DATA", DATASET)], "UNHASHED"),
    ({"enableLookalike": True, "hashMatchingIdWith": "SHA256_HEX"},
     [{"or": [has("SEGMENTS_DATA", DATASET), has("EMBEDDINGS_DATA", DATASET)]}], "SHA256_HEX"),
])
def test_creation_states_the_consumer_requirements(pb, overrides, middle, hashing):
    requirements = json.loads(_vob_py.get_media_insights_data_room_requirements_serialized(
        create(pb, matchingIdFormat="HASH_SHA256_HEX", **overrides)))
    assert requirements == {
        "optional": [{"name": n, "details": DATASET} for n in ("DEMOGRAPHICS_DATA", "EMBEDDINGS_DATA", "SEGMENTS_DATA")]
                    + [{"name": "MULTIPLE_MATCHING_ID", "details": {"type": "SUPPORTED"}}],
        "required": {"and": [has("MATCHING_DATA", DATASET), *middle,
                             has("MATCHING_DATA_USER_ID_FORMAT", {"type": "PROPERTY", "value": "HASH_SHA256_HEX"}),
                             has("MATCHING_DATA_USER_ID_HASHING_ALGORITHM", {"type": "PROPERTY", "value": hashing})]},
    }


@pytest.mark.parametrize("text, message", [
    (f'{{"{UNKNOWN_TAG}":{{}}}}', f"{unknown_variant('media_insights')} at line 1 column {len(UNKNOWN_TAG) + 3}"),
    ('"v5"', "invalid type: unit variant, expected newtype variant"),
    ('{"v5":[]}', "invalid length 0, expected struct CreateMediaInsightsV5 with 26 elements at line 1 column 8"),
    # The model evaluation (element 16) alone has a default: an array ending before it fails at 17.
    ('{"v5":["i","n","p","a",[],[],[],[],null,true,true,true,true,true,true,true]}',
     "invalid length 17, expected struct CreateMediaInsightsV5 with 26 elements at line 1 column 75"),
    ('{"v4":["i","n","p","a",[],[],[],[],null,true,true,true,true,true,true,true]}',
     "invalid length 17, expected struct CreateMediaInsightsV4 with 26 elements at line 1 column 75"),
    ('{"v5":["i","n","p","a",[],[],[],[],null,true,true,true,true,true,true]}',
     "invalid length 15, expected struct CreateMediaInsightsV5 with 26 elements at line 1 column 70"),
    ('{"v4":1}', "invalid type: integer `1`, expected struct CreateMediaInsightsV4 at line 1 column 7"),
    # An exponent beyond 2147483647 is out of range at the tenth 9, where it goes beyond.
    ('{"v5":{"enableDebugMode":1e99999999999}}', "number out of range at line 1 column 37"),
    ('{"v2":{"id":"x"}}', "missing field `name` at line 1 column 16"),
])
def test_creation_reading_errors(text, message):
    assert failure(_vob_py.create_media_insights_dcr_serialized, text) == CREATE + message


def test_creation_of_the_oldest_version_keeps_its_tag(pb):
    request = create_request(pb)
    for key in ("dataPartnerEmails", "enableDataPartner", "enableExclusionTargeting"):
        request.pop(key, None)
    room = json.loads(_vob_py.create_media_insights_dcr_serialized(json.dumps({"v0": request})))
    assert list(room["v0"]["compute"]) == ["v0"]


def test_room_readers_keep_unknown_computes(pb):
    room = json.loads(create(pb))
    room["v0"]["compute"] = {UNKNOWN_TAG: {}}
    text = json.dumps(room)
    assert failure(_vob_py.compile_media_insights_dcr_serialized, text) == COMPILE + "Unknown media insights computation definition"
    assert _vob_py.get_media_insights_dcr_features_serialized(text) == room["v0"]["features"]
    assert json.loads(_vob_py.get_media_insights_data_room_requirements_serialized(text)) == room["v0"]["consumes"]
    assert (failure(_vob_py.upgrade_media_insights_dcr_to_latest, text)
            == UPGRADE + "Cannot convert an unknown compute payload to a next version")
    assert (failure(_vob_py.compile_media_insights_dcr_serialized, text + " x")
            .startswith(COMPILE + "trailing characters"))
    assert failure(_vob_py.upgrade_media_insights_dcr_to_latest, "{").startswith("Failed to decode input: Error(")


# ---------------------------------------------------------------------------------------------
# Compile: the node graph

VALIDATION = ["__validation_script", "__validation_check", "audiences_validation_config", "audiences_validation",
              "audiences_validation_log", "audiences_validation_report", "audiences_validation_check"]
BASE_IDS = ["lm_dcr_config.json", "qj_media_dcr", "attestation_specification-driver",
            "attestation_specification-python", "audiences", *VALIDATION, "matching", "segments", "demographics",
            "embeddings", "activated_audiences.json", "ingest_demographics_script", "ingest_demographics",
            "ingest_segments_script", "ingest_segments", "ingest_embeddings_script", "ingest_embeddings",
            "ingest_audiences_script", "ingest_audiences", "ingest_matching_script", "ingest_matching",
            "ingest_audiences_report", "compute_relevant_users_script.py", "compute_relevant_users",
            "overlap_basic_script.py", "overlap_basic", "compute_overlap_statistics_script.py",
            "compute_overlap_statistics"]
USERS = ["permission_advertiser_adv@x", "permission_publisher_pub@x", "permission_observer_obs@x",
         "permission_agency_agy@x"]
BASE_PERMISSIONS = {
    "advertiser": ["retrieveDataRoomPermission", "updateDataRoomStatusPermission",
                   "retrievePublishedDatasetsPermission", "executeComputePermission:compute_overlap_statistics",
                   "retrieveComputeResultPermission:compute_overlap_statistics", "retrieveAuditLogPermission",
                   "executeComputePermission:ingest_audiences_report",
                   "retrieveComputeResultPermission:ingest_audiences_report",
                   "executeComputePermission:audiences_validation_report",
                   "retrieveComputeResultPermission:audiences_validation_report", "leafCrudPermission:audiences"],
    "publisher": ["retrieveDataRoomPermission", "updateDataRoomStatusPermission",
                  "retrievePublishedDatasetsPermission", "executeComputePermission:compute_overlap_statistics",
                  "retrieveComputeResultPermission:compute_overlap_statistics", "leafCrudPermission:matching",
                  "leafCrudPermission:segments", "leafCrudPermission:demographics", "leafCrudPermission:embeddings",
                  "retrieveAuditLogPermission", "executeDevelopmentComputePermission"],
    "observer": ["retrieveDataRoomPermission", "retrievePublishedDatasetsPermission",
                 "executeComputePermission:compute_overlap_statistics",
                 "retrieveComputeResultPermission:compute_overlap_statistics", "retrieveAuditLogPermission"],
    "agency": ["retrieveDataRoomPermission", "updateDataRoomStatusPermission", "retrievePublishedDatasetsPermission",
               "executeComputePermission:compute_overlap_statistics",
               "retrieveComputeResultPermission:compute_overlap_statistics", "retrieveAuditLogPermission"],
}


def role_permissions(data_room, role, user):
    return permission_names(by_id(data_room)[f"permission_{role}_{user}"].userPermission)


def test_room_without_optional_features(pb):
    data_room = compile_room(pb, room_with(pb, FIXED))
    assert ids(data_room) == [*BASE_IDS, "authentication_method", *USERS]
    assert (data_room.id, data_room.name, data_room.description) == ("room-id", "Room", "Room")
    assert data_room.governance_protocol.WhichOneof("policy") == "affectedDataOwnersApprovePolicy"
    for role, user in [("advertiser", "adv@x"), ("publisher", "pub@x"), ("observer", "obs@x"), ("agency", "agy@x")]:
        assert role_permissions(data_room, role, user) == BASE_PERMISSIONS[role], role
        assert by_id(data_room)[f"permission_{role}_{user}"].userPermission.authentication_method_id == "authentication_method"
    elements = by_id(data_room)
    assert (static_content(pb, elements["lm_dcr_config.json"]) ==
            b'{"modelEvaluation":null,"enableDebugMode":false,"enableRetargeting":false,"enableInsights":false,'
            b'"enableLookalike":false,"hideAbsoluteValuesFromInsights":false,"enableExclusionTargeting":false}')
    assert elements["authentication_method"].authenticationMethod.qj_pki.root_certificate_pem == b"PEM"
    assert not elements["authentication_method"].authenticationMethod.HasField("personal_pki")
    assert elements["attestation_specification-driver"].attestationSpecification == attestation(pb, b"driver")
    assert mounts(pb, elements["ingest_audiences"]) == [
        ("ingest.py", "ingest_audiences_script"), ("audiences", "audiences_validation"),
        ("qj_media_dcr.tar.gz", "qj_media_dcr"), ("lm_dcr_config.json", "lm_dcr_config.json")]
    assert list(elements["ingest_audiences"].computeNode.branch.dependencies) == [
        "ingest_audiences_script", "audiences_validation", "qj_media_dcr", "lm_dcr_config.json",
        "audiences_validation_check"]
    assert list(image(pb, elements["overlap_basic"]).command) == ["python3", "/input/run.py"]
    assert not image(pb, elements["overlap_basic"]).enable_logs_on_error
    report = image(pb, elements["ingest_audiences_report"])
    assert list(report.command) == ["cp", "/input/upstream/report.json", "/output/report.json"]
    assert report.enable_logs_on_error and report.enable_logs_on_success
    static = elements["qj_media_dcr"].computeNode.branch
    assert (static.attestation_specification_id, static.protocol.version) == ("attestation_specification-driver", 1)
    container = elements["overlap_basic"].computeNode.branch
    assert (container.attestation_specification_id, container.protocol.version) == ("attestation_specification-python", 2)
    assert not elements["matching"].computeNode.HasField("rate_limiting")


def test_room_embeds_the_scripts_and_the_versions_own_archive(pb):
    features = ["ENABLE_LOOKALIKE", "ENABLE_INSIGHTS", "ENABLE_RETARGETING", "ENABLE_MODEL_PERFORMANCE_EVALUATION",
                "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD"]
    rooms = {v: by_id(compile_room(pb, room_with(pb, features, version=v))) for v in (4, 5)}
    for v in (4, 5):
        archive = (SCRIPTS / f"v{v}" / "qj_media_dcr.tar.gz").read_bytes()
        assert static_content(pb, rooms[v]["qj_media_dcr"]) == archive
    scripts = {e: s for e, s in rooms[5].items()
               if (e.endswith("_script") or e.endswith("_script.py")) and not e.startswith("__")}
    assert len(scripts) == 19
    for element_id, element in scripts.items():
        node = element_id.removesuffix(".py").removesuffix("_script")
        assert static_content(pb, element) == (SCRIPTS / "v5" / f"{node}.py").read_bytes(), node
        assert static_content(pb, rooms[4][element_id]) == static_content(pb, element)
    a, b = (compile_room(pb, room_with(pb, features, version=v)) for v in (4, 5))
    assert ids(a) == ids(b)
    differing = [x.id for x, y in zip(a.initial_configuration.elements, b.initial_configuration.elements) if x != y]
    assert differing == ["qj_media_dcr"]


LAL, RET, EXCL = "ENABLE_LOOKALIKE", "ENABLE_RETARGETING", "ENABLE_EXCLUSION_TARGETING"


def added_ids(pb, features):
    data_room = compile_room(pb, room_with(pb, features))
    base = set(BASE_IDS) | {"authentication_method", *USERS}
    return [i for i in ids(data_room) if i not in base]


@pytest.mark.parametrize("features, added", [
    ([LAL], ["prepare_training_data_script.py", "prepare_training_data", "score_users_script.py", "score_users",
             "score_users_for_model_evaluation_script.py", "score_users_for_model_evaluation",
             "persist_lookalike_audience_users_script.py", "persist_lookalike_audience_users",
             "get_audiences_for_advertiser_script.py", "get_audiences_for_advertiser",
             "get_audiences_for_publisher_script.py", "get_audiences_for_publisher",
             "compute_available_audiences_script.py", "compute_available_audiences",
             "get_audience_user_list_script.py", "requested_audience.json", "get_audience_user_list"]),
    (["ENABLE_INSIGHTS"], ["compute_insights_script.py", "compute_insights"]),
    ([RET], ["get_audiences_for_advertiser_script.py", "get_audiences_for_advertiser",
             "get_audiences_for_publisher_script.py", "get_audiences_for_publisher",
             "compute_available_audiences_script.py", "compute_available_audiences",
             "get_audience_user_list_script.py", "requested_audience.json", "get_audience_user_list"]),
    ([RET, "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD"],
     ["get_audiences_for_advertiser_script.py", "get_audiences_for_advertiser",
      "get_audiences_for_publisher_script.py", "get_audiences_for_publisher",
      "compute_available_audiences_script.py", "compute_available_audiences",
      "get_audience_user_list_script.py", "requested_audience.json", "get_audience_user_list",
      "get_audience_user_list_for_advertiser_script.py", "requested_audience.json",
      "get_audience_user_list_for_advertiser"]),
    (["ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD"], []),
    (["ENABLE_MODEL_PERFORMANCE_EVALUATION"], []),
    (["ENABLE_DEBUG_MODE"], [f"{n}{s}" for n in ["ingest_demographics", "ingest_segments", "ingest_embeddings",
                                                 "ingest_audiences", "ingest_matching", "compute_relevant_users",
                                                 "overlap_basic", "compute_overlap_statistics"]
                             for s in ("_log", "_timer_report")]),
    (["FIXED_SEED_AUDIENCE_SIZE_FILTER_BUG", "ENABLE_lookalike"], []),
])
def test_feature_switches_add_nodes(pb, features, added):
    assert added_ids(pb, features) == added


def test_model_quality_needs_lookalike_and_grants_only_the_service_account(pb):
    data_room = compile_room(pb, room_with(pb, [LAL, "ENABLE_MODEL_PERFORMANCE_EVALUATION"]))
    assert ids(data_room)[-8:-6] == ["retrieve_model_quality_report_script.py", "retrieve_model_quality_report"]
    assert ids(data_room)[-1] == "permission_kelvarion_service-account@kelvarion.com"
    assert role_permissions(data_room, "kelvarion", "service-account@kelvarion.com") == [
        "executeComputePermission:retrieve_model_quality_report",
        "retrieveComputeResultPermission:retrieve_model_quality_report", "retrieveDataRoomPermission",
        "retrievePublishedDatasetsPermission"]
    assert mounts(pb, by_id(data_room)["retrieve_model_quality_report"])[1:3] == [
        ("score_users", "score_users"), ("score_users_for_model_evaluation", "score_users_for_model_evaluation")]


P, S = ("qj_media_dcr.tar.gz", "qj_media_dcr"), ("lm_dcr_config.json", "lm_dcr_config.json")


def same(*names):
    return [(n, n) for n in names]


@pytest.mark.parametrize("features, node, expected", [
    ([LAL], "compute_available_audiences",
     [("run.py", "compute_available_audiences_script.py"), *same("score_users"), P, S]),
    ([EXCL], "compute_available_audiences",
     [("run.py", "compute_available_audiences_script.py"), *same("ingest_matching"), P, S, *same("overlap_basic")]),
    ([EXCL], "get_audience_user_list",
     [("run.py", "get_audience_user_list_script.py"), *same("activated_audiences.json", "requested_audience.json"),
      P, S, *same("ingest_matching", "overlap_basic")]),
    ([LAL, RET], "get_audience_user_list",
     [("run.py", "get_audience_user_list_script.py"), *same("activated_audiences.json", "requested_audience.json"),
      P, S, *same("ingest_matching", "persist_lookalike_audience_users", "overlap_basic")]),
    ([RET, "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD"], "get_audience_user_list_for_advertiser",
     [("run.py", "get_audience_user_list_for_advertiser_script.py"),
      *same("get_audiences_for_advertiser", "requested_audience.json"), P, S, *same("ingest_matching",
                                                                                  "overlap_basic")]),
    ([RET], "get_audiences_for_publisher",
     [("view.py", "get_audiences_for_publisher_script.py"), *same("activated_audiences.json"), S]),
    ([RET], "get_audiences_for_advertiser",
     [("run.py", "get_audiences_for_advertiser_script.py"),
      *same("activated_audiences.json", "compute_available_audiences"), S]),
    (["ENABLE_INSIGHTS"], "compute_insights",
     [("run.py", "compute_insights_script.py"), *same("compute_relevant_users", "overlap_basic", "ingest_audiences",
                                                      "ingest_matching", "ingest_demographics", "ingest_segments"),
      P, S]),
    ([LAL], "prepare_training_data",
     [("run.py", "prepare_training_data_script.py"),
      *same("ingest_demographics", "ingest_segments", "ingest_embeddings", "compute_relevant_users",
            "ingest_matching", "overlap_basic"), P, S]),
    ([], "ingest_matching",
     [("ingest.py", "ingest_matching_script"), *same("ingest_audiences", "matching"), P, S]),
])
def test_feature_switches_set_mounts(pb, features, node, expected):
    data_room = compile_room(pb, room_with(pb, features))
    assert mounts(pb, by_id(data_room)[node]) == expected
    if node == "get_audiences_for_publisher":
        assert list(image(pb, by_id(data_room)[node]).command) == ["python3", "/input/view.py"]


AUDIENCE_GRANTS = {
    "advertiser": ["executeComputePermission:compute_available_audiences",
                   "retrieveComputeResultPermission:compute_available_audiences",
                   "executeComputePermission:get_audiences_for_advertiser",
                   "retrieveComputeResultPermission:get_audiences_for_advertiser",
                   "leafCrudPermission:activated_audiences.json"],
    "publisher": ["executeComputePermission:get_audiences_for_publisher",
                  "retrieveComputeResultPermission:get_audiences_for_publisher",
                  "executeComputePermission:get_audience_user_list",
                  "retrieveComputeResultPermission:get_audience_user_list",
                  "executeComputePermission:compute_available_audiences",
                  "executeComputePermission:get_audiences_for_advertiser"],
    "observer": ["executeComputePermission:compute_available_audiences",
                 "executeComputePermission:get_audiences_for_advertiser",
                 "retrieveComputeResultPermission:get_audiences_for_advertiser"],
    "agency": ["executeComputePermission:compute_available_audiences",
               "retrieveComputeResultPermission:compute_available_audiences",
               "executeComputePermission:get_audiences_for_advertiser",
               "retrieveComputeResultPermission:get_audiences_for_advertiser",
               "leafCrudPermission:activated_audiences.json"],
}
INSIGHTS = ["executeComputePermission:compute_insights", "retrieveComputeResultPermission:compute_insights"]
DOWNLOAD = ["executeComputePermission:get_audience_user_list_for_advertiser",
            "retrieveComputeResultPermission:get_audience_user_list_for_advertiser"]
DEV = "executeDevelopmentComputePermission"


def test_feature_switches_grant_permissions(pb):
    data_room = compile_room(pb, room_with(pb, ["ENABLE_INSIGHTS", RET, "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD"]))
    base = {r: [p for p in BASE_PERMISSIONS[r] if p != DEV] for r in BASE_PERMISSIONS}
    dataset = BASE_PERMISSIONS["advertiser"][-5:]
    advertiser_base = BASE_PERMISSIONS["advertiser"][:-5]
    assert role_permissions(data_room, "advertiser", "adv@x") == [
        *advertiser_base, DEV, *dataset, *INSIGHTS, *AUDIENCE_GRANTS["advertiser"], *DOWNLOAD]
    assert role_permissions(data_room, "publisher", "pub@x") == [
        *base["publisher"], DEV, *INSIGHTS, *AUDIENCE_GRANTS["publisher"]]
    assert role_permissions(data_room, "observer", "obs@x") == [
        *base["observer"], *INSIGHTS, *AUDIENCE_GRANTS["observer"]]
    assert role_permissions(data_room, "agency", "agy@x") == [
        *base["agency"], DEV, *INSIGHTS, *AUDIENCE_GRANTS["agency"], *DOWNLOAD]


def test_data_partner_takes_the_audiences_dataset(pb):
    data_room = compile_room(pb, room_with(pb, ["ENABLE_DATA_PARTNER", "ENABLE_INSIGHTS"],
                                           dataPartnerEmails=["dp@x", "adv@x"]))
    assert ids(data_room)[-2:] == ["permission_data_partner_dp@x", "permission_data_partner_adv@x"]
    dataset = BASE_PERMISSIONS["advertiser"][-5:]
    partner = role_permissions(data_room, "data_partner", "dp@x")
    assert partner == ["retrieveDataRoomPermission", "retrievePublishedDatasetsPermission",
                       "executeComputePermission:compute_overlap_statistics",
                       "retrieveComputeResultPermission:compute_overlap_statistics", "retrieveAuditLogPermission",
                       *dataset, "executeComputePermission:compute_insights"]
    assert not set(dataset) & set(role_permissions(data_room, "advertiser", "adv@x"))


def test_debug_mode_keeps_logs_and_grants_the_debug_nodes(pb):
    data_room = compile_room(pb, room_with(pb, ["ENABLE_DEBUG_MODE"]))
    elements = by_id(data_room)
    assert image(pb, elements["overlap_basic"]).enable_logs_on_success
    log = elements["overlap_basic_log"]
    assert list(image(pb, log).command) == ["sh", "-c", "cp /input/upstream/container.log /output/ 2> /dev/null || :"]
    assert mounts(pb, log) == [("upstream", "overlap_basic")]
    assert role_permissions(data_room, "observer", "obs@x")[:4] == [
        "executeComputePermission:ingest_demographics_log", "retrieveComputeResultPermission:ingest_demographics_log",
        "executeComputePermission:ingest_demographics_timer_report",
        "retrieveComputeResultPermission:ingest_demographics_timer_report"]


def test_rate_limits_and_hashed_matching_ids(pb):
    data_room = compile_room(pb, room_with(pb, ["ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET"],
                                           rateLimitPublishDataWindowSeconds=60, rateLimitPublishDataNumPerWindow=3,
                                           hashMatchingIdWith="SHA256_HEX", matchingIdFormat="EMAIL"))
    elements = by_id(data_room)
    for leaf in ("audiences", "matching", "segments", "demographics", "embeddings"):
        window = elements[leaf].computeNode.rate_limiting.window
        assert (window.time_window_seconds, window.num_max_executions) == (60, 3)
    assert not elements["activated_audiences.json"].computeNode.HasField("rate_limiting")
    config = json.loads(static_content(pb, elements["audiences_validation_config"]))
    assert config["config"]["columns"][0]["formatType"] == "HASH_SHA256_HEX"
    assert [c["name"] for c in config["config"]["columns"]] == ["matching_id", "audience_type"]


# ---------------------------------------------------------------------------------------------
# Compile: role checks and enclave specifications

@pytest.mark.parametrize("compute, features, message", [
    ({"mainAdvertiserEmail": "nobody", "mainPublisherEmail": "nobody"}, [],
     'User nobody is set as the main advertiser, however is not listed in the advertiser list ["adv@x"]'),
    ({"advertiserEmails": []}, [],
     "User adv@x is set as the main advertiser, however is not listed in the advertiser list []"),
    ({"publisherEmails": ["a\"b", "c"]}, [],
     'User pub@x is set as the main publisher, however is not listed in the publisher list ["a\\"b", "c"]'),
    ({"observerEmails": ["pub@x"]}, [], "User pub@x cannot have multiple roles"),
    ({"agencyEmails": ["adv@x"], "observerEmails": ["pub@x"]}, [], "User adv@x cannot have multiple roles"),
    ({}, ["ENABLE_DATA_PARTNER"], "Data partner emails not provided"),
])
def test_role_checks(pb, compute, features, message):
    text = room_with(pb, features, **compute)
    assert failure(_vob_py.compile_media_insights_dcr_serialized, text) == COMPILE + message


def test_repeated_users_and_data_partners_without_the_feature(pb):
    data_room = compile_room(pb, room_with(pb, [], publisherEmails=["pub@x", "pub@x"], dataPartnerEmails=["pub@x"]))
    assert ids(data_room).count("permission_publisher_pub@x") == 2
    assert not [i for i in ids(data_room) if i.startswith("permission_data_partner_")]
    assert compile_room(pb, room_with(pb, ["ENABLE_DATA_PARTNER"], dataPartnerEmails=[]))


@pytest.mark.parametrize("base64_text, message", [
    ("QQ*A", "Failed to decode attestation specification: Invalid byte 42, offset 2."),
    ("QUJDR", "Failed to decode attestation specification: Encoded text cannot have a 6-bit remainder."),
    ("QR==", "Failed to decode attestation specification: Invalid last symbol 82, offset 1."),
])
def test_attestation_texts(pb, base64_text, message):
    spec = enclave_spec(pb, "driver", 1) | {"attestationProtoBase64": base64_text}
    python_spec = enclave_spec(pb, "python", 2) | {"attestationProtoBase64": "!"}
    text = room_with(pb, [], driverEnclaveSpecification=spec, pythonEnclaveSpecification=python_spec,
                     observerEmails=["pub@x"])
    assert failure(_vob_py.compile_media_insights_dcr_serialized, text) == COMPILE + message


def test_attestation_that_is_not_a_message(pb):
    spec = enclave_spec(pb, "python", 2) | {"attestationProtoBase64": base64.b64encode(b"\x05ab").decode()}
    message = failure(_vob_py.compile_media_insights_dcr_serialized, room_with(pb, [], pythonEnclaveSpecification=spec))
    assert message.startswith(COMPILE + "failed to decode Protobuf message: ")


# ---------------------------------------------------------------------------------------------
# Upgrade

def test_upgrade_from_version_four_and_older(pb):
    v4 = create(pb, 4, dataPartnerEmails=["dp@x"])
    upgraded = json.loads(_vob_py.upgrade_media_insights_dcr_to_latest(v4))
    original = json.loads(v4)
    assert upgraded["v0"]["features"] == original["v0"]["features"]
    assert upgraded["v0"]["consumes"] == original["v0"]["consumes"]
    assert upgraded["v0"]["compute"] == {LATEST: original["v0"]["compute"]["v4"]}
    again = _vob_py.upgrade_media_insights_dcr_to_latest(json.dumps(upgraded, separators=(",", ":")))
    assert json.loads(again) == upgraded
    v0 = dict(original["v0"]["compute"]["v4"])
    del v0["dataPartnerEmails"]
    old = json.dumps({"v0": {**original["v0"], "compute": {"v0": v0}}})
    assert json.loads(_vob_py.upgrade_media_insights_dcr_to_latest(old))["v0"]["compute"] == {
        LATEST: {**v0, "dataPartnerEmails": None}}
    # The upgraded room compiles with the features it had.
    assert compile_room(pb, again)
