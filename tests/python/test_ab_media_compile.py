"""RA-vazev rooms of compute versions 6 and 7 end to end through the module: creation (features,
consumer requirements, compute definition), compile decoded by the independent protobuf oracle
(tests/support/oracle.py): the order of the elements, the mounts and dependencies of every node
kind, the permissions of every role with and without each feature, the role checks, and what
version 6 carries differently from version 7.
"""

import base64
import json
from pathlib import Path

import pytest

import _vob_py
from support.oracle import oracle, payload_of
from test_media_insights import permission_names

ROOT = Path(__file__).resolve().parents[2]
SCRIPTS = ROOT / "resources" / "scripts" / "ab_media"
CREATE = "Failed to create Duveradu Duziruz DCR: "
COMPILE = "Failed to compile Duveradu Duziruz DCR: "
SERVICE = "service-account@kelvarion.com"

LAL, INS, REM, RULE = ("ENABLE_LOOKALIKE_AUDIENCES", "ENABLE_INSIGHTS", "ENABLE_REMARKETING",
                       "ENABLE_RULE_BASED_AUDIENCES")
MPE, DEBUG, DP, DL = ("ENABLE_MODEL_PERFORMANCE_EVALUATION", "ENABLE_DEBUG_MODE", "ENABLE_DATA_PARTNER",
                      "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD")
RATE, HIDE, DROP = ("ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET", "ENABLE_HIDE_ABSOLUTE_AUDIENCE_SIZES",
                    "ENABLE_DROP_INVALID_ROWS")
ALWAYS = ["ENABLE_TIMER_REPORT", "ENABLE_EXCLUDE_SEED_AUDIENCE", "ENABLE_PUBLISHER_DATASET_VALIDATION",
          "FIXED_VALIDATION_DROP_DUPLICATES_BUG", "FIXED_VALIDATION_DROP_DUPLICATES_BUG_PANDAS"]


# ---------------------------------------------------------------------------------------------
# Rooms

def delimited(payload):
    out, n = bytearray(), len(payload)
    while n >= 0x80:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    out.append(n)
    return bytes(out) + payload


def attestation(tag):
    pb = oracle().attestation
    return pb.AttestationSpecification(intelDcap=pb.AttestationSpecificationIntelDcap(mrenclave=tag, accept_debug=True))


def enclave_spec(spec_id, protocol):
    encoded = delimited(attestation(spec_id.encode()).SerializeToString())
    return {"id": spec_id, "attestationProtoBase64": base64.b64encode(encoded).decode(), "workerProtocol": protocol}


SWITCHES_OFF = {"enableDebugMode": False, "enableInsights": False, "enableLookalikeAudiences": False,
                "enableRemarketing": False, "enableDataPartner": False,
                "enableHideAbsoluteValuesFromInsights": False, "enableRuleBasedAudiences": False}


def create_request(**overrides):
    request = {
        "id": "room-id", "name": "Room", "mainPublisherEmail": "pub@x", "mainAdvertiserEmail": "adv@x",
        "publisherEmails": ["pub@x"], "advertiserEmails": ["adv@x"], "observerEmails": ["obs@x"],
        "agencyEmails": ["agy@x"], "dataPartnerEmails": ["dp@x"], **SWITCHES_OFF,
        "authenticationRootCertificatePem": "PEM", "driverEnclaveSpecification": enclave_spec("driver", 1),
        "pythonEnclaveSpecification": enclave_spec("python", 2), "matchingIdFormat": "STRING",
    }
    request.update(overrides)
    return request


def create(version=7, **overrides):
    return json.loads(_vob_py.create_ab_media_dcr_serialized(json.dumps({f"v{version}": create_request(**overrides)})))


def room_with(features, version=7, **compute):
    """A stored room with exactly these features."""
    room = create(version)
    room["v0"]["features"] = list(features)
    room["v0"]["compute"][f"v{version}"].update(compute)
    return json.dumps(room)


def compile_room(text):
    data_room = oracle().data_room.DataRoom()
    data_room.ParseFromString(payload_of(_vob_py.compile_ab_media_dcr_serialized(text)))
    return data_room


def compiled(features, version=7, **compute):
    return compile_room(room_with(features, version, **compute))


def failure(function, *args):
    with pytest.raises(OSError) as raised:
        function(*args)
    return str(raised.value)


def ids(data_room):
    return [e.id for e in data_room.initial_configuration.elements]


def by_id(data_room):
    return {e.id: e for e in data_room.initial_configuration.elements}


def image(element):
    config = oracle().compute_container.ContainerWorkerConfiguration()
    config.ParseFromString(payload_of(element.computeNode.branch.config))
    return config.static_image


def static_content(element):
    config = oracle().static_content.StaticContentConfiguration()
    config.ParseFromString(payload_of(element.computeNode.branch.config))
    return config.static_content.content


def mounts(element):
    return [(m.path, m.dependency) for m in image(element).mount_points]


def graph_ids(data_room):
    """The element ids without the validation nodes and the user permissions."""
    return [i for i in ids(data_room) if "_validation" not in i and not i.startswith("permission_")]


# ---------------------------------------------------------------------------------------------
# Creation

@pytest.mark.parametrize("overrides, expected", [
    ({}, [RATE, *ALWAYS[:2], DROP, *ALWAYS[2:]]),
    ({"enableRateLimitingOnPublishDataset": False, "enableDropInvalidRows": False,
      "enableAdvertiserAudienceDownload": False}, ALWAYS),
    ({"enableRateLimitingOnPublishDataset": None, "enableAdvertiserAudienceDownload": None,
      "enableDropInvalidRows": False}, [RATE, *ALWAYS]),
    ({**{k: True for k in SWITCHES_OFF}, "modelEvaluation": {"preScopeMerge": [], "postScopeMerge": []},
      "enableAdvertiserAudienceDownload": True},
     [LAL, INS, REM, RATE, HIDE, MPE, DEBUG, DP, *ALWAYS[:2], DL, RULE, DROP, *ALWAYS[2:]]),
])
@pytest.mark.parametrize("version", [6, 7])
def test_creation_sets_the_feature_list(version, overrides, expected):
    assert create(version, **overrides)["v0"]["features"] == expected


def has(name, kind, value=None):
    details = {"type": kind, "value": value} if kind == "PROPERTY" else {"type": kind}
    return {"has": {"name": name, "details": details}}


@pytest.mark.parametrize("overrides, middle, hashing", [
    ({}, [], "UNHASHED"),
    ({"enableInsights": True, "hashMatchingIdWith": "SHA256_HEX"}, [has("SEGMENTS_DATA", "DATASET")], "SHA256_HEX"),
    ({"enableLookalikeAudiences": True, "enableInsights": True},
     [has("SEGMENTS_DATA", "DATASET"), {"or": [has("SEGMENTS_DATA", "DATASET"), has("EMBEDDINGS_DATA", "DATASET")]}],
     "UNHASHED"),
])
def test_creation_states_the_consumer_requirements(overrides, middle, hashing):
    consumes = create(7, matchingIdFormat="EMAIL", **overrides)["v0"]["consumes"]
    required = json.loads(json.dumps(consumes["required"]))
    assert required == {"and": [has("MATCHING_DATA", "DATASET"), *middle,
                                has("MATCHING_DATA_USER_ID_FORMAT", "PROPERTY", "EMAIL"),
                                has("MATCHING_DATA_USER_ID_HASHING_ALGORITHM", "PROPERTY", hashing)]}
    assert [f["name"] for f in consumes["optional"]] == [
        "DROP_INVALID_ROWS", "DEMOGRAPHICS_DATA", "EMBEDDINGS_DATA", "SEGMENTS_DATA", "MULTIPLE_MATCHING_ID"]


@pytest.mark.parametrize("version", [6, 7])
def test_creation_keeps_the_compute_definition_with_default_rate_limits(version):
    compute = create(version, dataPartnerEmails=None)["v0"]["compute"]
    assert list(compute) == [f"v{version}"]
    definition = compute[f"v{version}"]
    assert definition["dataPartnerEmails"] is None
    assert (definition["rateLimitPublishDataWindowSeconds"], definition["rateLimitPublishDataNumPerWindow"]) == (604800, 10)
    assert not any(key.startswith("enable") for key in definition)
    given = create(version, rateLimitPublishDataWindowSeconds=0, rateLimitPublishDataNumPerWindow=3)
    assert given["v0"]["compute"][f"v{version}"]["rateLimitPublishDataWindowSeconds"] == 0


# ---------------------------------------------------------------------------------------------
# The order of the elements

def container(node, script_suffix="_script.py"):
    return [node + script_suffix, node + "_env_activation_script", node]


BASE_GRAPH = [
    "config.json", "qj_media_dcr_python_env_creation_script", "qj_media_dcr_python_env_requirements",
    "qj_media_dcr_python_env_create", "qj_media_dcr_python_env_report", "qj_media_dcr",
    "attestation_specification-driver", "attestation_specification-python",
    "audiences", "matching", "segments", "demographics", "embeddings", "audiences.json",
    *container("ingest_embeddings", "_script"), *container("compute_relevant_users"), *container("compute_overlap"),
    *container("compute_overlap_statistics"), *container("get_data_attributes"),
]
LAL_NODES = ["prepare_user_data", "score_users", "score_users_for_model_evaluation",
             "estimate_audience_size_for_advertiser_lal", "estimate_audience_size_for_publisher_lal",
             "get_lookalike_audience_statistics_id", "get_audience_user_list_for_publisher_lal",
             "create_audience_user_list_lal", "run_create_audience_user_list_lal"]
AUDIENCE_NODES = ["get_audiences_for_advertiser", "get_audiences_for_publisher", "get_audience_user_list_for_publisher",
                  "create_audience_user_list", "run_create_audience_user_list",
                  "estimate_audience_size_for_advertiser", "estimate_audience_size_for_publisher"]
PARAMETERS = ["generate_audience.json", "lal_audience.json"]
USERS = ["permission_advertiser_adv@x", "permission_publisher_pub@x", "permission_observer_obs@x",
         "permission_agency_agy@x"]
BASE_CONTAINERS = ["ingest_embeddings", "compute_relevant_users", "compute_overlap", "compute_overlap_statistics",
                   "get_data_attributes"]


def flat(nodes):
    return [i for n in nodes for i in container(n)]


@pytest.mark.parametrize("features, added", [
    ([], []),
    ([INS], flat(["compute_insights"])),
    ([REM], [*PARAMETERS, *flat(AUDIENCE_NODES)]),
    ([RULE, DL], [*PARAMETERS, *flat(AUDIENCE_NODES), *flat(["get_audience_user_list_for_advertiser"])]),
    ([LAL], [*flat(LAL_NODES), *PARAMETERS, *flat(AUDIENCE_NODES)]),
    ([LAL, DL, INS, MPE],
     [*flat(LAL_NODES), *flat(["get_audience_user_list_for_advertiser_lal", "compute_insights"]), *PARAMETERS,
      *flat(AUDIENCE_NODES), *flat(["get_audience_user_list_for_advertiser", "retrieve_model_quality_report"])]),
    ([MPE, DL, HIDE, RATE, DROP, "enable_lookalike_audiences", LAL + " "], []),
    ([DEBUG], [f"{n}{s}" for n in BASE_CONTAINERS for s in ("_log", "_timer_report")]),
])
def test_v7_element_ids_in_order(features, added):
    data_room = compiled(features)
    assert graph_ids(data_room) == [*BASE_GRAPH, *added, "authentication_method"]
    assert ids(data_room)[-5:] == [*USERS, "permission_kelvarion_" + SERVICE]


def test_validation_nodes_follow_their_leaf():
    all_ids = ids(compiled([]))
    leaves = ["audiences", "matching", "segments", "demographics", "embeddings"]
    positions = [all_ids.index(leaf) for leaf in leaves]
    for leaf, start, end in zip(leaves, positions, positions[1:]):
        block = all_ids[start + 1:end]
        own = [i for i in block if not i.startswith("__validation")]
        assert own and all(i.startswith(leaf + "_validation") for i in own), leaf
        assert {leaf + s for s in ("_validation", "_validation_log", "_validation_report")} <= set(own)
        assert (len(own) < len(block)) == (leaf == "audiences"), "the shared environment comes once, first"


def test_debug_companions_cover_every_container_in_order():
    features = [DEBUG, LAL, INS, REM, DL, MPE]
    data_room = compiled(features)
    containers = [i for i in graph_ids(data_room)
                  if f"{i}_env_activation_script" in by_id(data_room)]
    companions = [i for i in graph_ids(data_room) if i.endswith("_log") or i.endswith("_timer_report")]
    assert companions == [f"{n}{s}" for n in containers for s in ("_log", "_timer_report")]
    assert len(containers) == 5 + 10 + 1 + 8 + 1
    assert graph_ids(data_room)[-len(companions) - 1:-1] == companions


# ---------------------------------------------------------------------------------------------
# Mounts and dependencies

P = ("qj_media_dcr.tar.gz", "qj_media_dcr")
C = ("config.json", "config.json")
MATCHING, SEGMENTS = ("ingest_matching", "matching_validation"), ("ingest_segments", "segments_validation")
DEMOGRAPHICS = ("ingest_demographics", "demographics_validation")


def out(node):
    return (node, node)


EMB, OVERLAP, RELEVANT = out("ingest_embeddings"), out("compute_overlap"), out("compute_relevant_users")
GEN, LALP, AJ = out("generate_audience.json"), out("lal_audience.json"), out("audiences.json")
CREATE_LIST, CREATE_LAL = out("create_audience_user_list"), out("create_audience_user_list_lal")
ENV = [("custom_environment", "qj_media_dcr_python_env_create")]

CONTAINER_MOUNTS = {
    "ingest_embeddings": [("ingest.py", "ingest_embeddings_script"), out("embeddings"), P, C],
    "compute_relevant_users": [EMB, SEGMENTS, MATCHING, P],
    "compute_overlap": [MATCHING, ("ingest_audiences", "audiences_validation"), P],
    "compute_overlap_statistics": [OVERLAP, P, C],
    "get_data_attributes": [DEMOGRAPHICS, SEGMENTS, P, C],
    "prepare_user_data": [DEMOGRAPHICS, SEGMENTS, EMB, RELEVANT, MATCHING, OVERLAP, P, C],
    "score_users": [CREATE_LIST, out("prepare_user_data"), P, C],
    "score_users_for_model_evaluation": [OVERLAP, out("prepare_user_data"), P],
    "estimate_audience_size_for_advertiser_lal": [CREATE_LAL, AJ, LALP, P, C],
    "estimate_audience_size_for_publisher_lal": [CREATE_LAL, AJ, LALP, P, C],
    "get_lookalike_audience_statistics_id": [out("score_users"), GEN, P, C],
    "get_audience_user_list_for_publisher_lal": [AJ, LALP, CREATE_LAL, P, C],
    "create_audience_user_list_lal": [out("score_users"), DEMOGRAPHICS, SEGMENTS, LALP, RELEVANT, OVERLAP, P, C],
    "run_create_audience_user_list_lal": [CREATE_LAL],
    "get_audience_user_list_for_advertiser_lal": [AJ, LALP, CREATE_LAL, P, C],
    "compute_insights": [RELEVANT, OVERLAP, MATCHING, DEMOGRAPHICS, SEGMENTS, P, C],
    "get_audiences_for_advertiser": [AJ, OVERLAP, C, P],
    "get_audiences_for_publisher": [("view.py", "get_audiences_for_publisher_script.py"), AJ, C, P],
    "get_audience_user_list_for_publisher": [GEN, AJ, CREATE_LIST, P, C],
    "create_audience_user_list": [OVERLAP, MATCHING, DEMOGRAPHICS, SEGMENTS, EMB, P, GEN, RELEVANT, C],
    "run_create_audience_user_list": [CREATE_LIST],
    "estimate_audience_size_for_advertiser": [CREATE_LIST, AJ, GEN, P, C],
    "estimate_audience_size_for_publisher": [CREATE_LIST, AJ, GEN, P, C],
    "get_audience_user_list_for_advertiser": [GEN, AJ, CREATE_LIST, P, C],
    "retrieve_model_quality_report": [out("score_users_for_model_evaluation"), P],
}


def expected_mounts(node):
    listed = CONTAINER_MOUNTS[node]
    if listed[0][0] not in ("ingest.py", "view.py"):
        listed = [("run.py", f"{node}_script.py"), *listed]
    return [*listed, *ENV, ("env_activation.sh", f"{node}_env_activation_script")]


@pytest.mark.parametrize("node", sorted(CONTAINER_MOUNTS))
def test_container_mounts_dependencies_and_command(node):
    elements = by_id(compiled([LAL, INS, DL, MPE]))
    element = elements[node]
    assert mounts(element) == expected_mounts(node)
    branch = element.computeNode.branch
    assert list(branch.dependencies) == [d for _, d in expected_mounts(node)]
    entry = expected_mounts(node)[0][0]
    config = image(element)
    assert list(config.command) == ["bash", "/input/env_activation.sh", "/input/" + entry]
    assert config.output_path == "/output"
    assert not config.enable_logs_on_error and not config.enable_logs_on_success
    assert not config.HasField("minimum_container_memory_size")
    assert not config.HasField("extra_chunk_cache_size_to_available_memory_ratio")
    assert not config.HasField("proxy_configuration")
    assert (branch.output_format, branch.attestation_specification_id, branch.protocol.version) == (
        oracle().data_room.ComputeNodeOutputFormat.Value("ZIP"), "attestation_specification-python", 2)
    assert not element.computeNode.HasField("rate_limiting")
    script_node = expected_mounts(node)[0][1]
    activation = elements[f"{node}_env_activation_script"]
    assert list(elements)[list(elements).index(node) - 2:list(elements).index(node)] == [
        script_node, f"{node}_env_activation_script"]
    assert activation.computeNode.branch.attestation_specification_id == "attestation_specification-driver"
    script = "run_create_audience_user_list" if node.startswith("run_create") else node
    assert static_content(elements[script_node]) == (SCRIPTS / "v7" / f"{script}.py").read_bytes()


@pytest.mark.parametrize("features, with_overlap", [([LAL, DL], False), ([LAL, DL, REM], True), ([LAL, DL, RULE], True)])
def test_lookalike_user_lists_mount_the_overlap_with_remarketing_or_rule_based_audiences(features, with_overlap):
    elements = by_id(compiled(features))
    for node in ("get_audience_user_list_for_publisher_lal", "get_audience_user_list_for_advertiser_lal"):
        found = mounts(elements[node])
        assert (found[6] == OVERLAP) == with_overlap, node
        assert found[:6] == expected_mounts(node)[:6]


def test_node_kinds_static_leaf_parameter_companion_and_settings():
    room_text = room_with([DEBUG, REM, RATE], modelEvaluation={"preScopeMerge": ["ROC_CURVE"], "postScopeMerge": []},
                          rateLimitPublishDataWindowSeconds=60, rateLimitPublishDataNumPerWindow=3,
                          hashMatchingIdWith="SHA256_HEX", matchingIdFormat="EMAIL")
    data_room = compile_room(room_text)
    elements = by_id(data_room)
    assert (data_room.id, data_room.name, data_room.description) == ("room-id", "Room", "Room")
    assert data_room.governance_protocol.WhichOneof("policy") == "affectedDataOwnersApprovePolicy"
    assert static_content(elements["config.json"]) == (
        b'{"modelEvaluation":{"preScopeMerge":["ROC_CURVE"],"postScopeMerge":[]},"enableDebugMode":true,'
        b'"enableRemarketing":true,"enableInsights":false,"enableLookalikeAudiences":false,'
        b'"enableHideAbsoluteAudienceSizes":false,"enableRuleBasedAudiences":false}')
    static = elements["qj_media_dcr"].computeNode.branch
    assert (static.output_format, static.attestation_specification_id, static.protocol.version, list(static.dependencies)) == (
        oracle().data_room.ComputeNodeOutputFormat.Value("RAW"), "attestation_specification-driver", 1, [])
    assert static_content(elements["qj_media_dcr"]) == (SCRIPTS / "v7" / "qj_media_dcr.tar.gz").read_bytes()
    assert static_content(elements["qj_media_dcr_python_env_requirements"]) == (SCRIPTS / "v7" / "requirements.txt").read_bytes()
    for leaf, required, limited in [("audiences", True, True), ("matching", True, True), ("segments", False, True),
                                    ("demographics", False, True), ("embeddings", False, True),
                                    ("audiences.json", False, False)]:
        node = elements[leaf].computeNode
        assert node.leaf.is_required == required, leaf
        assert node.HasField("rate_limiting") == limited, leaf
        if limited:
            window = node.rate_limiting.window
            assert (window.time_window_seconds, window.num_max_executions) == (60, 3)
    for parameter in PARAMETERS:
        assert elements[parameter].computeNode.parameter.is_required
        assert elements[parameter].computeNode.WhichOneof("node") == "parameter"
    for suffix, copied in [("_log", "container.log"), ("_timer_report", "timer_report.csv")]:
        companion = elements["compute_overlap" + suffix]
        config = image(companion)
        assert list(config.command) == ["sh", "-c", f"cp /input/upstream/{copied} /output/ 2> /dev/null || :"]
        assert mounts(companion) == [("upstream", "compute_overlap")]
        assert list(companion.computeNode.branch.dependencies) == ["compute_overlap"]
        assert config.enable_logs_on_error and config.enable_logs_on_success
    assert image(elements["compute_overlap"]).enable_logs_on_error
    assert elements["attestation_specification-driver"].attestationSpecification == attestation(b"driver")
    method = elements["authentication_method"].authenticationMethod
    assert method.qj_pki.root_certificate_pem == b"PEM" and not method.HasField("personal_pki")
    for leaf in ("audiences", "matching"):
        rules = json.loads(static_content(elements[f"{leaf}_validation_config"]))
        assert rules["config"]["columns"][1 if leaf == "matching" else 0]["formatType"] == "HASH_SHA256_HEX", leaf
    audiences_rules = json.loads(static_content(elements["audiences_validation_config"]))["config"]
    assert [c["name"] for c in audiences_rules["columns"]] == ["matching_id", "audience_type"]
    assert audiences_rules["table"]["uniqueness"]["uniqueKeys"] == [{"columns": [0, 1]}]
    no_limit = by_id(compiled([]))
    assert not no_limit["matching"].computeNode.HasField("rate_limiting")
    assert static_content(no_limit["config.json"]).startswith(b'{"modelEvaluation":null,"enableDebugMode":false,')


# ---------------------------------------------------------------------------------------------
# Permissions

def E(node):
    return f"executeComputePermission:{node}"


def R(node):
    return f"retrieveComputeResultPermission:{node}"


def L(leaf):
    return f"leafCrudPermission:{leaf}"


ROLES = ["advertiser", "publisher", "observer", "agency", "data_partner", "kelvarion"]
USER_OF = {"advertiser": "adv@x", "publisher": "pub@x", "observer": "obs@x", "agency": "agy@x",
           "data_partner": "dp@x", "kelvarion": SERVICE}
PARTICIPANTS = set(ROLES[:5])


def role_lists(data_room):
    elements = by_id(data_room)
    return {role: permission_names(elements[f"permission_{role}_{USER_OF[role]}"].userPermission)
            for role in ROLES if f"permission_{role}_{USER_OF[role]}" in elements}


def grants(entries, role):
    return [p for p, roles in entries if role in roles]


def expected_permissions(features, role):
    """The grant lists written out, in their order, for a room with `features`."""
    f = set(features)
    lal, audiences, download = LAL in f, bool({LAL, REM, RULE} & f), DL in f
    g = [(E("qj_media_dcr_python_env_report"), set(ROLES)), (R("qj_media_dcr_python_env_report"), set(ROLES))]
    if DEBUG in f:
        for node in CONTAINERS_IN_ORDER(features):
            g += [(p, PARTICIPANTS) for p in (E(node + "_log"), R(node + "_log"), E(node + "_timer_report"),
                                              R(node + "_timer_report"))]
        for leaf in ("audiences", "matching", "segments", "demographics"):
            g += [(p, PARTICIPANTS) for p in (E(leaf + "_validation"), R(leaf + "_validation"),
                                              E(leaf + "_validation_log"), R(leaf + "_validation_log"))]
    pub = {"publisher"}
    g += [("retrieveDataRoomPermission", PARTICIPANTS), ("updateDataRoomStatusPermission", {"advertiser", "publisher", "agency"}),
          ("retrievePublishedDatasetsPermission", PARTICIPANTS), (E("compute_overlap_statistics"), PARTICIPANTS),
          (R("compute_overlap_statistics"), PARTICIPANTS)]
    for leaf in ("matching", "segments", "demographics"):
        g += [(L(leaf), pub), (E(leaf + "_validation_report"), pub), (R(leaf + "_validation_report"), pub)]
    g += [(L("embeddings"), pub), ("retrieveAuditLogPermission", PARTICIPANTS),
          (E("__validation_python_env_env_report"), PARTICIPANTS), (R("__validation_python_env_env_report"), PARTICIPANTS)]
    g += [("executeDevelopmentComputePermission", {"advertiser", "publisher", "agency"} if download else pub)]
    owner = {"data_partner"} if DP in f else {"advertiser"}
    g += [(E("audiences_validation_report"), owner), (R("audiences_validation_report"), owner), (L("audiences"), owner)]
    if INS in f:
        g += [(E("compute_insights"), PARTICIPANTS), (R("compute_insights"), PARTICIPANTS - {"data_partner"})]
    ag, aog, apg = {"advertiser", "agency"}, {"advertiser", "observer", "agency"}, {"advertiser", "publisher", "agency"}
    if lal:
        for node, roles in [("run_create_audience_user_list_lal", ag), ("estimate_audience_size_for_publisher_lal", pub),
                            ("estimate_audience_size_for_advertiser_lal", aog),
                            ("get_audience_user_list_for_publisher_lal", pub),
                            ("get_lookalike_audience_statistics_id", apg)]:
            g += [(E(node), roles), (R(node), roles)]
        if download:
            g += [(E("get_audience_user_list_for_advertiser_lal"), ag), (R("get_audience_user_list_for_advertiser_lal"), ag)]
    if audiences:
        for node, roles in [("get_audiences_for_publisher", pub), ("get_audience_user_list_for_publisher", pub),
                            ("estimate_audience_size_for_publisher", pub)]:
            g += [(E(node), roles), (R(node), roles)]
        g += [(E("get_audiences_for_advertiser"), aog | {"data_partner"}), (R("get_audiences_for_advertiser"), aog),
              (L("audiences.json"), ag)]
        for node, roles in [("run_create_audience_user_list", ag), ("estimate_audience_size_for_advertiser", aog),
                            ("get_data_attributes", ag)]:
            g += [(E(node), roles), (R(node), roles)]
        if download:
            g += [(E("get_audience_user_list_for_advertiser"), ag), (R("get_audience_user_list_for_advertiser"), ag)]
    if lal and MPE in f:
        roles = set(ROLES) if DEBUG in f else {"kelvarion"}
        g += [(p, roles) for p in (E("retrieve_model_quality_report"), R("retrieve_model_quality_report"),
                                   "retrieveDataRoomPermission", "retrievePublishedDatasetsPermission")]
    return grants(g, role)


def CONTAINERS_IN_ORDER(features):
    data_room = compiled(features)
    return [i for i in graph_ids(data_room) if f"{i}_env_activation_script" in by_id(data_room)]


FEATURE_SETS = [[], [INS], [REM], [RULE], [LAL], [DL], [REM, DL], [LAL, DL], [MPE], [LAL, MPE], [DP], [DP, INS, REM],
                [DEBUG], [DEBUG, LAL, MPE, INS, DL], [LAL, INS, REM, RULE, DL, MPE, DP, DEBUG, HIDE, RATE, DROP]]


@pytest.mark.parametrize("features", FEATURE_SETS, ids=lambda f: "+".join(x.removeprefix("ENABLE_") for x in f) or "none")
def test_permissions_per_role(features):
    lists = role_lists(compiled(features))
    assert set(lists) == set(ROLES) - (set() if DP in features else {"data_partner"})
    for role, found in lists.items():
        assert found == expected_permissions(features, role), role


def test_every_listed_participant_gets_an_element_even_without_permissions():
    data_room = compiled([DP], observerEmails=["obs@x", "obs@x", "OBS@x"], dataPartnerEmails=["pub@x"])
    assert ids(data_room)[-8:] == [
        "permission_advertiser_adv@x", "permission_publisher_pub@x", "permission_observer_obs@x",
        "permission_observer_obs@x", "permission_observer_OBS@x", "permission_agency_agy@x",
        "permission_data_partner_pub@x", "permission_kelvarion_" + SERVICE]
    assert permission_names(by_id(data_room)["permission_observer_OBS@x"].userPermission) == expected_permissions(
        [DP], "observer")
    element = by_id(data_room)["permission_kelvarion_" + SERVICE].userPermission
    assert (element.email, element.authentication_method_id) == (SERVICE, "authentication_method")
    without = compiled([], dataPartnerEmails=["dp@x"])
    assert not any(i.startswith("permission_data_partner_") for i in ids(without))
    assert compiled([DP], dataPartnerEmails=[]) is not None


# ---------------------------------------------------------------------------------------------
# Role checks and other failures

@pytest.mark.parametrize("compute, features, message", [
    ({"advertiserEmails": [], "publisherEmails": []}, [],
     "User adv@x is set as the main advertiser, however is not listed in the advertiser list []"),
    ({"mainAdvertiserEmail": "ADV@x"}, [],
     'User ADV@x is set as the main advertiser, however is not listed in the advertiser list ["adv@x"]'),
    ({"publisherEmails": ['p"q', "a\\b"]}, [],
     'User pub@x is set as the main publisher, however is not listed in the publisher list ["p\\"q", "a\\\\b"]'),
    ({"observerEmails": ["adv@x"]}, [], "User adv@x cannot have multiple roles"),
    ({"agencyEmails": ["pub@x"]}, [], "User pub@x cannot have multiple roles"),
    ({"agencyEmails": ["obs@x"]}, [], "User obs@x cannot have multiple roles"),
    ({"dataPartnerEmails": None}, [DP], "Data partner emails not provided"),
    ({"pythonEnclaveSpecification": {"id": "p", "attestationProtoBase64": "!!", "workerProtocol": 2}}, [],
     "Failed to decode attestation specification: "),
])
@pytest.mark.parametrize("version", [6, 7])
def test_compile_failures(version, compute, features, message):
    found = failure(_vob_py.compile_ab_media_dcr_serialized, room_with(features, version, **compute))
    assert found.startswith(COMPILE + message), found
    if not message.endswith(": "):
        assert found == COMPILE + message


def test_attestation_errors_come_before_role_checks():
    found = failure(_vob_py.compile_ab_media_dcr_serialized,
                    room_with([], advertiserEmails=[], driverEnclaveSpecification={
                        "id": "d", "attestationProtoBase64": base64.b64encode(b"\x05ab").decode(), "workerProtocol": 1}))
    assert found.startswith(COMPILE) and "main advertiser" not in found


# ---------------------------------------------------------------------------------------------
# Version 6 against version 7

V6_SCRIPTS = sorted(p.stem for p in (SCRIPTS / "v6").glob("*.py"))


def test_version_6_differs_in_validation_archive_and_spark_scripts():
    features = [LAL, INS, REM, DL, MPE, DEBUG]
    v6, v7 = compiled(features, 6), compiled(features, 7)
    assert ids(v6) == ids(v7)
    differing = {a.id for a, b in zip(v6.initial_configuration.elements, v7.initial_configuration.elements) if a != b}
    script_nodes = {"ingest_embeddings_script" if s == "ingest_embeddings" else f"{s}_script.py" for s in V6_SCRIPTS}
    assert script_nodes <= differing
    assert "qj_media_dcr" in differing
    others = differing - script_nodes - {"qj_media_dcr"}
    assert others and all(i.startswith("__validation") for i in others), others
    elements = by_id(v6)
    assert static_content(elements["qj_media_dcr"]) == (SCRIPTS / "v6" / "qj_media_dcr.tar.gz").read_bytes()
    for script in V6_SCRIPTS:
        node = "ingest_embeddings_script" if script == "ingest_embeddings" else f"{script}_script.py"
        assert static_content(elements[node]) == (SCRIPTS / "v6" / f"{script}.py").read_bytes(), script
    assert static_content(elements["compute_overlap_statistics_script.py"]) == (
        SCRIPTS / "v7" / "compute_overlap_statistics.py").read_bytes()


def test_compiling_twice_gives_the_same_bytes():
    text = room_with([LAL, INS, REM, RULE, DL, MPE, DP, DEBUG])
    assert _vob_py.compile_ab_media_dcr_serialized(text) == _vob_py.compile_ab_media_dcr_serialized(text)
