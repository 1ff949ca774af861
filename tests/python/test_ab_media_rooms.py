"""RA-vazev rooms and requests end to end through the module: creation requests of every version
(read with their errors and places), features, requirements, the upgrade to the latest compute version
with its three prefixes, and requests and responses of every kind, driver requests decoded by the
independent protobuf oracle. The rooms here hold no attestation specification, so a request or
response that compiles one meets that compile error, whatever the room's version.
"""

import json

import pytest

import _vob_py
from support.versions import UNKNOWN_TAG, latest, numbers, unknown_variant
from test_media_insights import delimited, failure, parse, pb  # noqa: F401 (pb is a fixture)

CREATE = "Failed to create Duveradu Duziruz DCR: "
COMPILE = "Failed to compile Duveradu Duziruz DCR: "
FEATURES = "Failed to get features for Duveradu Duziruz DCR: "
REQUIREMENTS = "Failed to get requirements for Duveradu Duziruz DCR: "
DECODE = "Failed to decode input: "
UPGRADE = "Failed to upgrade Duveradu Duziruz DCR: "
REQUEST = "Failed to compile Duveradu Duziruz request: "
RESPONSE = "Failed to decompile Duveradu Duziruz response: "

VERSIONS = numbers("ab_media")
LATEST = f"v{latest('ab_media')}"

ENCLAVE = {"id": "e", "attestationProtoBase64": "", "workerProtocol": 1}
CREATION = {
    "id": "r", "name": "n", "mainPublisherEmail": "p", "mainAdvertiserEmail": "a", "publisherEmails": ["p"],
    "advertiserEmails": ["a"], "observerEmails": [], "agencyEmails": [], "enableDebugMode": False,
    "enableInsights": True, "enableLookalikeAudiences": False, "enableRemarketing": True,
    "enableDataPartner": False, "enableHideAbsoluteValuesFromInsights": False, "enableRuleBasedAudiences": True,
    "authenticationRootCertificatePem": "pem", "driverEnclaveSpecification": ENCLAVE,
    "pythonEnclaveSpecification": ENCLAVE, "matchingIdFormat": "EMAIL",
}
COMPUTE = {
    "id": "r", "name": "n", "mainPublisherEmail": "p", "mainAdvertiserEmail": "a", "publisherEmails": ["p"],
    "advertiserEmails": ["a"], "observerEmails": [], "agencyEmails": [], "dataPartnerEmails": ["d"],
    "matchingIdFormat": "STRING", "hashMatchingIdWith": "SHA256_HEX",
    "modelEvaluation": {"preScopeMerge": ["JACCARD", "JACCARD"], "postScopeMerge": []},
    "authenticationRootCertificatePem": "pem", "driverEnclaveSpecification": ENCLAVE,
    "pythonEnclaveSpecification": ENCLAVE, "rateLimitPublishDataWindowSeconds": 60,
    "rateLimitPublishDataNumPerWindow": 3,
}
# The creation members in the order of the array form (versions 2 to 7 insert
# "enableDropInvalidRows" after "enableRuleBasedAudiences").
ORDER = ["id", "name", "mainPublisherEmail", "mainAdvertiserEmail", "publisherEmails", "advertiserEmails",
         "observerEmails", "agencyEmails", "dataPartnerEmails", "enableDebugMode", "enableInsights",
         "enableLookalikeAudiences", "enableRemarketing", "enableDataPartner", "enableHideAbsoluteValuesFromInsights",
         "enableRuleBasedAudiences", "modelEvaluation", "enableRateLimitingOnPublishDataset",
         "rateLimitPublishDataWindowSeconds", "rateLimitPublishDataNumPerWindow", "enableAdvertiserAudienceDownload",
         "authenticationRootCertificatePem", "driverEnclaveSpecification", "pythonEnclaveSpecification",
         "matchingIdFormat", "hashMatchingIdWith"]
CREATION_ARRAY = [CREATION.get(key) for key in ORDER]
CONSUMES = {"optional": [{"name": "F", "details": {"type": "SUPPORTED"}}],
            "required": {"or": [{"has": {"name": "G", "details": {"type": "DATASET"}}}]}}


def room(compute, features=("ENABLE_DEBUG_MODE", "X", "X")):
    return {"v0": {"features": list(features), "consumes": CONSUMES, "compute": compute}}


def compact(value):
    return json.dumps(value, separators=(",", ":"))


# ---------------------------------------------------------------------------------------------
# Creation

def compile_error(room_):
    """The message with which the module's compile refuses `room_`, without its prefix."""
    found = failure(_vob_py.compile_ab_media_dcr_serialized, json.dumps(room_))
    assert found.startswith(COMPILE)
    return found[len(COMPILE):]


@pytest.mark.parametrize("version", VERSIONS)
def test_every_version_creates_its_room_and_compiles_it(version):
    created = json.loads(_vob_py.create_ab_media_dcr_serialized(json.dumps({f"v{version}": CREATION})))
    assert list(created["v0"]["compute"]) == [f"v{version}"]
    assert created["v0"]["compute"][f"v{version}"]["matchingIdFormat"] == "EMAIL"
    # The stored room reaches its version's compiler, which meets the missing attestation first.
    assert compile_error(created) == compile_error(room({LATEST: COMPUTE}))


def place(text, anchor):
    """" at line L column C" of the last character of the last occurrence of `anchor`."""
    end = text.rindex(anchor) + len(anchor) - 1
    line = text.count("\n", 0, end) + 1
    return f" at line {line} column {end - (text.rfind(chr(10), 0, end) + 1) + 1}"


@pytest.mark.parametrize("request_, message, anchor", [
    ({UNKNOWN_TAG: CREATION}, unknown_variant("ab_media"), f'"{UNKNOWN_TAG}"'),
    ({"v7": {k: v for k, v in CREATION.items() if k not in ("id", "name")}}, "missing field `id`", "\n }"),
    ({"v1": {k: v for k, v in CREATION.items() if k != "enableRuleBasedAudiences"}},
     "missing field `enableRuleBasedAudiences`", "\n }"),
    ({"v2": {**CREATION, "enableDropInvalidRows": None}}, "invalid type: null, expected a boolean",
     '"enableDropInvalidRows": null'),
    ({"v0": {**CREATION, "enableDebugMode": None}}, "invalid type: null, expected a boolean",
     '"enableDebugMode": null'),
    ({"v5": {**CREATION, "rateLimitPublishDataNumPerWindow": -1}}, "invalid value: integer `-1`, expected u32",
     '"rateLimitPublishDataNumPerWindow": -1'),
    ({"v3": {**CREATION, "modelEvaluation": {"preScopeMerge": []}}}, "missing field `postScopeMerge`",
     '"preScopeMerge": []\n  }'),
    ({"v4": {**CREATION, "modelEvaluation": {"preScopeMerge": ["roc_curve"], "postScopeMerge": []}}},
     "unknown variant `roc_curve`, expected one of `ROC_CURVE`, `DISTANCE_TO_EMBEDDING`, `JACCARD`",
     '"roc_curve"'),
    ({"v6": {**CREATION, "hashMatchingIdWith": "MD5"}}, "unknown variant `MD5`, expected `SHA256_HEX`", '"MD5"'),
    ({"v3": 12}, "invalid type: integer `12`, expected struct CreateAbMediaV3", "12"),
    ({"v0": CREATION_ARRAY[:25]}, "invalid length 25, expected struct CreateAbMediaV0 with 26 elements", "\n ]"),
    ({"v0": [*CREATION_ARRAY, None]}, "trailing characters", "\n  n"),
    ({"v7": CREATION_ARRAY[:16]}, "invalid length 18, expected struct CreateAbMediaV7 with 27 elements", "\n ]"),
    ({"v7": [*CREATION_ARRAY[:16], False]}, "invalid length 18, expected struct CreateAbMediaV7 with 27 elements",
     "\n ]"),
])
def test_creation_errors_name_their_place(request_, message, anchor):
    text = json.dumps(request_, indent=1)
    assert failure(_vob_py.create_ab_media_dcr_serialized, text) == CREATE + message + place(text, anchor)


@pytest.mark.parametrize("version", [0, 7])
def test_creation_array_form(version):
    values = CREATION_ARRAY if version < 2 else [*CREATION_ARRAY[:16], True, *CREATION_ARRAY[16:]]
    text = json.dumps({f"v{version}": values})
    assert (_vob_py.create_ab_media_dcr_serialized(text)
            == _vob_py.create_ab_media_dcr_serialized(json.dumps({f"v{version}": CREATION})))


def test_creation_extra_keys_and_bare_tags():
    # A member of later versions is skipped by versions 0 and 1, case matters for keys.
    assert (_vob_py.create_ab_media_dcr_serialized(json.dumps({"v1": {**CREATION, "enableDropInvalidRows": "x", "ID": 1}}))
            == _vob_py.create_ab_media_dcr_serialized(json.dumps({"v1": CREATION})))
    assert (failure(_vob_py.create_ab_media_dcr_serialized, '"v7"')
            == CREATE + "invalid type: unit variant, expected newtype variant")
    assert (failure(_vob_py.create_ab_media_dcr_serialized, json.dumps({"v7": CREATION}) + " x")
            .startswith(CREATE + "trailing characters at line 1 column "))


# ---------------------------------------------------------------------------------------------
# Features, requirements, compile, upgrade

@pytest.mark.parametrize("compute", [
    {LATEST: COMPUTE}, None, {UNKNOWN_TAG: COMPUTE}, {"v6": COMPUTE, "v7": COMPUTE}, "v7",
    {"v7": {k: v for k, v in COMPUTE.items() if k != "id"}},
    {"v5": {**COMPUTE, "modelEvaluation": {"preScopeMerge": None, "postScopeMerge": []}}},
])
def test_features_and_requirements_whatever_the_compute(compute):
    text = json.dumps(room(compute))
    assert _vob_py.get_ab_media_dcr_features_serialized(text) == ["ENABLE_DEBUG_MODE", "X", "X"]
    assert _vob_py.get_ab_media_data_room_requirements_serialized(text) == compact(CONSUMES)


@pytest.mark.parametrize("compute, message", [
    (None, "Unknown media insights computation definition"),
    ({UNKNOWN_TAG: COMPUTE}, "Unknown media insights computation definition"),
    ({"v7": {k: v for k, v in COMPUTE.items() if k != "matchingIdFormat"}},
     "Unknown media insights computation definition"),
])
def test_compile_refusals(compute, message):
    assert failure(_vob_py.compile_ab_media_dcr_serialized, json.dumps(room(compute))) == COMPILE + message


@pytest.mark.parametrize("version", VERSIONS)
def test_upgrade_reaches_the_latest_version_with_members_features_and_requirements_unchanged(version):
    # Members in another order, an unknown member, spaces: the result is normalised.
    shuffled = dict(reversed(list(COMPUTE.items())), unknown=[1])
    upgraded = _vob_py.upgrade_ab_media_dcr_to_latest(json.dumps(room({f"v{version}": shuffled}), indent=2))
    assert upgraded == compact(room({LATEST: COMPUTE}))


def test_upgrade_defaults_and_failures():
    bare = {k: v for k, v in COMPUTE.items()
            if k not in ("dataPartnerEmails", "hashMatchingIdWith", "modelEvaluation",
                         "rateLimitPublishDataWindowSeconds", "rateLimitPublishDataNumPerWindow")}
    expected = {**COMPUTE, "dataPartnerEmails": None, "hashMatchingIdWith": None, "modelEvaluation": None,
                "rateLimitPublishDataWindowSeconds": 604800, "rateLimitPublishDataNumPerWindow": 10}
    assert _vob_py.upgrade_ab_media_dcr_to_latest(json.dumps(room({"v2": bare}))) == compact(room({LATEST: expected}))
    assert (failure(_vob_py.upgrade_ab_media_dcr_to_latest, json.dumps(room({UNKNOWN_TAG: COMPUTE})))
            == UPGRADE + "Cannot convert an unknown compute payload to a next version")
    assert (failure(_vob_py.upgrade_ab_media_dcr_to_latest, '{"v1":{}}')
            == DECODE + 'Error("unknown variant `v1`, expected `v0`", line: 1, column: 5)')


@pytest.mark.parametrize("text, message, anchor", [
    ('{"v0":{"features":[],"consumes":{"optional":[],"required":null}}}', "missing field `compute`", "null}}"),
    ('{"v0":{"compute":null,"features":[],"features":', "duplicate field `features`", '"features"'),
    ('{"v0":{"features":[],"consumes":{"optional":[],"required":null},"compute":null}} x', "trailing characters",
     "x"),
    ('{"v1":{}}', "unknown variant `v1`, expected `v0`", '"v1"'),
])
def test_room_reading_errors(text, message, anchor):
    message += place(text, anchor)
    for function, prefix in [(_vob_py.get_ab_media_dcr_features_serialized, FEATURES),
                             (_vob_py.get_ab_media_data_room_requirements_serialized, REQUIREMENTS),
                             (_vob_py.compile_ab_media_dcr_serialized, COMPILE)]:
        assert failure(function, text) == prefix + message


# ---------------------------------------------------------------------------------------------
# Requests

PAYLOAD = {"target_ref": "A", "audiences": [{"kind": "advertiser", "id": "A", "audience_type": "t"}]}
WRITTEN_PAYLOAD = ('{"target_ref":"A","audiences":[{"kind":"advertiser","id":"A","audience_type":"t",'
                   '"audience_size":null,"mutable":null}]}')
MEMBERS = {"dataRoomIdHex": "0A0b", "scopeIdHex": "cc", "datasetHashHex": "d0", "encryptionKeyHex": "e0",
           "generateAudience": PAYLOAD, "lalAudience": PAYLOAD}


def user_auth(pb):
    auth = pb.gcg.UserAuth(pki=pb.gcg.Pki(cert_chain_pem=b"chain", signature=b"sig", id_mac=b"mac"))
    return delimited(auth.SerializeToString())


def compile_request(pb, kind, members=None):
    data = _vob_py.compile_ab_media_request_serialized(json.dumps({kind: members or MEMBERS}), user_auth(pb))
    message = parse(pb.gcg.GcgRequest, data)
    assert message.user_auth.pki.cert_chain_pem == b"chain"
    return message


LEAVES = {"Audiences": "audiences", "Matching": "matching", "Demographics": "demographics",
          "Segments": "segments", "Embeddings": "embeddings"}


@pytest.mark.parametrize("kind, leaf", [
    *[(f"{name}Dataset", leaf) for name, leaf in LEAVES.items()], ("AudiencesJson", "audiences.json")])
def test_publish_and_unpublish_address_their_leaf(pb, kind, leaf):
    published = compile_request(pb, f"publish{kind}").publishDatasetRequest
    assert (published.dataset_hash, published.data_room_id, published.leaf_id, published.encryption_key,
            published.scope_id) == (b"\xd0", b"\x0a\x0b", leaf, b"\xe0", b"\xcc")
    removed = compile_request(pb, f"unpublish{kind}").removePublishedDatasetRequest
    assert (removed.data_room_id, removed.leaf_id) == (b"\x0a\x0b", leaf)


COMPUTE_KINDS = [
    ("computeInsights", "compute_insights", 0),
    ("getMatchingValidationReport", "matching_validation_report", 0),
    ("getSegmentsValidationReport", "segments_validation_report", 0),
    ("getDemographicsValidationReport", "demographics_validation_report", 0),
    ("getAudiencesValidationReport", "audiences_validation_report", 0),
    ("getLookalikeAudienceStatistics", "get_lookalike_audience_statistics_id", 1),
    ("computeOverlapStatistics", "compute_overlap_statistics", 0),
    ("getAudienceUserListForPublisher", "get_audience_user_list_for_publisher", 1),
    ("getAudienceUserListForAdvertiser", "get_audience_user_list_for_advertiser", 1),
    ("getAudienceUserListForPublisherLal", "get_audience_user_list_for_publisher_lal", 2),
    ("getAudienceUserListForAdvertiserLal", "get_audience_user_list_for_advertiser_lal", 2),
    ("getAudiencesForPublisher", "get_audiences_for_publisher", 0),
    ("getAudiencesForAdvertiser", "get_audiences_for_advertiser", 0),
    ("ingestAudiencesReport", "ingest_audiences_report", 0),
    ("retrieveModelQualityReport", "retrieve_model_quality_report", 0),
    ("runCreateAudienceUserList", "run_create_audience_user_list", 1),
    ("runCreateAudienceUserListLal", "run_create_audience_user_list_lal", 2),
    ("estimateAudienceSizeForAdvertiser", "estimate_audience_size_for_advertiser", 1),
    ("estimateAudienceSizeForPublisher", "estimate_audience_size_for_publisher", 1),
    ("estimateAudienceSizeForAdvertiserLal", "estimate_audience_size_for_advertiser_lal", 2),
    ("estimateAudienceSizeForPublisherLal", "estimate_audience_size_for_publisher_lal", 2),
    ("getDataAttributes", "get_data_attributes", 0),
    ("pythonEnvReport", "qj_media_dcr_python_env_report", 0),
]


@pytest.mark.parametrize("kind, node, payloads", COMPUTE_KINDS)
def test_compute_kinds_run_their_node_with_their_payloads(pb, kind, node, payloads):
    request = compile_request(pb, kind).executeComputeRequest
    assert list(request.compute_node_ids) == [node]
    assert (request.data_room_id, request.scope_id) == (b"\x0a\x0b", b"\xcc")
    expected = {"generate_audience.json": WRITTEN_PAYLOAD, "lal_audience.json": WRITTEN_PAYLOAD}
    assert dict(request.parameters) == dict(list(expected.items())[:payloads])


def test_retrieve_kinds(pb):
    assert compile_request(pb, "retrieveDataRoom").retrieveDataRoomRequest.data_room_id == b"\x0a\x0b"
    assert (compile_request(pb, "retrievePublishedDatasets").retrievePublishedDatasetsRequest.data_room_id
            == b"\x0a\x0b")
    assert compile_request(pb, "retrieveDataRoom", {"dataRoomIdHex": ""}).HasField("retrieveDataRoomRequest")


@pytest.mark.parametrize("request_, message, anchor", [
    ({"retrieveDataRoom": {"dataRoomIdHex": "abc"}}, "Odd number of digits", None),
    ({"retrieveDataRoom": {"dataRoomIdHex": "zz"}}, "Invalid character 'z' at position 0", None),
    ({"publishSegmentsDataset": {**MEMBERS, "dataRoomIdHex": "x0", "datasetHashHex": "0y"}},
     "Invalid character 'y' at position 1", None),
    ({"computeInsights": {"dataRoomIdHex": "", "scopeIdHex": 1}},
     "invalid type: integer `1`, expected a string", '"scopeIdHex": 1'),
    ({"publishDataRoom": {"dataRoom": room({"v1": COMPUTE}), "showOrganizationLogo": False, "requirePassword": False}},
     None, None),
    ({"publishDataRoom": {"dataRoom": room(None), "showOrganizationLogo": "true", "requirePassword": False}},
     "invalid type: string \"true\", expected a boolean", '"showOrganizationLogo": "true"'),
    ({"publishDataRoom": {"dataRoom": room(None), "showOrganizationLogo": True, "requirePassword": False}},
     "Unknown media insights computation definition", None),
])
def test_request_errors(pb, request_, message, anchor):
    if message is None:  # the compile error of the room published
        message = compile_error(request_["publishDataRoom"]["dataRoom"])
    if anchor:
        message += place(json.dumps(request_), anchor)
    assert failure(_vob_py.compile_ab_media_request_serialized, json.dumps(request_), user_auth(pb)) == REQUEST + message


# ---------------------------------------------------------------------------------------------
# Responses

def decompile(pb, kind, **variant):
    response = delimited(pb.gcg.GcgResponse(**variant).SerializeToString())
    return _vob_py.decompile_ab_media_response_serialized(json.dumps({kind: MEMBERS}), response)


@pytest.mark.parametrize("kind, node, _payloads", COMPUTE_KINDS)
def test_compute_answers_name_their_node(pb, kind, node, _payloads):
    answer = decompile(pb, kind, executeComputeResponse=pb.gcg.ExecuteComputeResponse(job_id=b"\x0a\xff"))
    assert answer == compact({kind: {"computeNodeName": node, "jobIdHex": "0aff"}})


def test_dataset_answers(pb):
    for name in [*LEAVES, "AudiencesJson"]:
        suffix = name if name == "AudiencesJson" else f"{name}Dataset"
        assert decompile(pb, f"publish{suffix}", publishDatasetResponse=pb.gcg.EmptyResponse()) == (
            compact({f"publish{suffix}": {}}))
        assert decompile(pb, f"unpublish{suffix}", removePublishedDatasetResponse=pb.gcg.EmptyResponse()) == (
            compact({f"unpublish{suffix}": {}}))
    datasets = pb.gcg.RetrievePublishedDatasetsResponse(published_datasets=[
        pb.gcg.PublishedDataset(leaf_id="matching", dataset_hash=b"\x01"),
        pb.gcg.PublishedDataset(leaf_id="audiences.json", dataset_hash=b"\x02"),
        pb.gcg.PublishedDataset(leaf_id="matching", dataset_hash=b"\x03"),
        pb.gcg.PublishedDataset(leaf_id="Audiences", dataset_hash=b"\x05"),
        pb.gcg.PublishedDataset(leaf_id="audiences", dataset_hash=b"\xAB")])
    assert decompile(pb, "retrievePublishedDatasets", retrievePublishedDatasetsResponse=datasets) == (
        '{"retrievePublishedDatasets":{"audiencesDatasetHashHex":"ab","matchingDatasetHashHex":"03",'
        '"demographicsDatasetHashHex":null,"segmentsDatasetHashHex":null,"embeddingsDatasetHashHex":null}}')


@pytest.mark.parametrize("kind, variant, message", [
    ("computeInsights", {}, "gcg_response not set"),
    ("retrieveDataRoom", {"failure": "driver says no"}, "driver says no"),
    ("computeInsights", {"publishDatasetResponse": {}}, "Unexpected GcgResponse, cannot decompile as AbMediaResponse"),
    ("publishMatchingDataset", {"executeComputeResponse": {}},
     "Unexpected GcgResponse, cannot decompile as AbMediaResponse"),
    ("retrieveDataRoom", {"retrieveDataRoomResponse": {}}, "data_room not set"),
    ("retrieveDataRoom", {"retrieveDataRoomResponse": {"data_room": {}}},
     "High-level representation not set in DCR, cannot interpret as Media DCR"),
    ("retrieveDataRoom", {"retrieveDataRoomResponse": {
        "data_room": {}, "high_level_representation": json.dumps(room({UNKNOWN_TAG: {}})).encode() + b"\n"}},
     "Unknown media insights computation definition"),
    ("retrieveDataRoom", {"retrieveDataRoomResponse": {
        "data_room": {}, "high_level_representation": json.dumps(room({"v1": COMPUTE})).encode()}},
     None),
])
def test_response_failures(pb, kind, variant, message):
    if message is None:  # the compile error of the room retrieved
        message = compile_error(json.loads(variant["retrieveDataRoomResponse"]["high_level_representation"]))
    assert failure(_vob_py.decompile_ab_media_response_serialized, json.dumps({kind: MEMBERS}),
                   delimited(pb.gcg.GcgResponse(**variant).SerializeToString())) == RESPONSE + message
