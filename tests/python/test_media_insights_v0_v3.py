"""Media-insights rooms of compute versions 0 to 3 through the module: creation (features,
consumer requirements, compute definition, reading errors with their positions), compile (the
role and enclave checks, then the room carrying the version's own scripts, package archive and
configuration document), the upgrade of each version to the latest, and requests against the old rooms. The
graphs themselves are tested in tests/cpp/media_insights/graph_by_version_test.cpp, the scripts and
archives in tests/enclave/media_insights_old.
"""

import json
from pathlib import Path

import pytest

import _vob_py
from test_media_insights import (COMPILE, CREATE, SWITCHES_OFF, by_id, compile_room, create_request,  # noqa: F401
                                 failure, pb, permission_names, static_content)
from support import resources
from support.oracle import payload_of
from support.versions import latest, numbers
from test_media_insights_requests import user_auth

SCRIPTS = Path(__file__).resolve().parents[2] / "resources" / "scripts" / "media_insights"
ONLY_FROM = {"hideAbsoluteValuesFromInsights": 1, "dataPartnerEmails": 2, "enableDataPartner": 2,
             "enableAdvertiserAudienceDownload": 2, "enableExclusionTargeting": 3}


def request_for(pb, version, **overrides):
    """A creation request of `version`: the members it does not know are left out."""
    request = create_request(pb, **overrides)
    return {k: v for k, v in request.items() if ONLY_FROM.get(k, 0) <= version}


def create(pb, version, **overrides):
    return _vob_py.create_media_insights_dcr_serialized(json.dumps({f"v{version}": request_for(pb, version, **overrides)}))


def room_with(pb, version, features, **compute):
    room = json.loads(create(pb, version))
    room["v0"]["features"] = list(features)
    room["v0"]["compute"][f"v{version}"].update(compute)
    return json.dumps(room)


# ---------------------------------------------------------------------------------------------
# Creation

ALL_ON = {**{k: True for k in SWITCHES_OFF}, "enableAdvertiserAudienceDownload": True,
          "modelEvaluation": {"preScopeMerge": [], "postScopeMerge": []}}
RATE = "ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET"


@pytest.mark.parametrize("version, overrides, expected", [
    (0, {"enableRateLimitingOnPublishDataset": False}, ["ENABLE_TIMER_REPORT", "NOISY_OUTPUTS"]),
    (0, {}, [RATE, "ENABLE_TIMER_REPORT", "NOISY_OUTPUTS"]),
    (0, ALL_ON, ["ENABLE_LOOKALIKE", "ENABLE_INSIGHTS", "ENABLE_RETARGETING", RATE,
                 "ENABLE_MODEL_PERFORMANCE_EVALUATION", "ENABLE_DEBUG_MODE", "ENABLE_TIMER_REPORT", "NOISY_OUTPUTS"]),
    (1, {"enableRateLimitingOnPublishDataset": False},
     ["ENABLE_TIMER_REPORT", "NOISY_OUTPUTS", "ENABLE_EXCLUDE_SEED_AUDIENCE"]),
    (1, ALL_ON, ["ENABLE_LOOKALIKE", "ENABLE_INSIGHTS", "ENABLE_RETARGETING", "HIDE_ABSOLUTE_VALUES_FROM_INSIGHTS",
                 RATE, "ENABLE_MODEL_PERFORMANCE_EVALUATION", "ENABLE_DEBUG_MODE", "ENABLE_TIMER_REPORT",
                 "NOISY_OUTPUTS", "ENABLE_EXCLUDE_SEED_AUDIENCE"]),
    (2, {"enableRateLimitingOnPublishDataset": None},
     [RATE, "ENABLE_TIMER_REPORT", "NOISY_OUTPUTS", "ENABLE_EXCLUDE_SEED_AUDIENCE"]),
    (2, ALL_ON, ["ENABLE_LOOKALIKE", "ENABLE_INSIGHTS", "ENABLE_RETARGETING", "HIDE_ABSOLUTE_VALUES_FROM_INSIGHTS",
                 RATE, "ENABLE_MODEL_PERFORMANCE_EVALUATION", "ENABLE_DEBUG_MODE", "ENABLE_DATA_PARTNER",
                 "ENABLE_TIMER_REPORT", "NOISY_OUTPUTS", "ENABLE_EXCLUDE_SEED_AUDIENCE",
                 "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD"]),
    (3, {}, [RATE, "ENABLE_TIMER_REPORT", "NOISY_OUTPUTS", "ENABLE_EXCLUDE_SEED_AUDIENCE",
             "ENABLE_EXTENDED_LAL_QUALITY_STATS"]),
    (3, {"enableExclusionTargeting": True, "enableAdvertiserAudienceDownload": True},
     [RATE, "ENABLE_TIMER_REPORT", "NOISY_OUTPUTS", "ENABLE_EXCLUDE_SEED_AUDIENCE",
      "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD", "ENABLE_EXCLUSION_TARGETING", "ENABLE_EXTENDED_LAL_QUALITY_STATS"]),
])
def test_creation_sets_each_versions_feature_table(pb, version, overrides, expected):
    room = create(pb, version, **overrides)
    assert _vob_py.get_media_insights_dcr_features_serialized(room) == expected
    assert list(json.loads(room)["v0"]["compute"]) == [f"v{version}"]


def test_every_version_states_the_same_consumer_requirements(pb):
    switches = {"enableInsights": True, "enableLookalike": True, "hashMatchingIdWith": "SHA256_HEX",
                "matchingIdFormat": "EMAIL"}
    requirements = [json.loads(_vob_py.get_media_insights_data_room_requirements_serialized(create(pb, v, **switches)))
                    for v in numbers("media_insights")]
    assert all(r == requirements[0] for r in requirements)
    assert [next(iter(op)) for op in requirements[0]["required"]["and"]] == ["has", "has", "or", "has", "has"]
    assert requirements[0]["required"]["and"][3]["has"]["details"] == {"type": "PROPERTY", "value": "EMAIL"}


@pytest.mark.parametrize("version", range(4))
def test_creation_writes_the_versions_compute_definition(pb, version):
    compute = json.loads(create(pb, version, rateLimitPublishDataNumPerWindow=0,
                                dataPartnerEmails=["dp@x"]))["v0"]["compute"][f"v{version}"]
    partners = ["dataPartnerEmails"] if version >= 2 else []
    assert list(compute) == ["id", "name", "mainPublisherEmail", "mainAdvertiserEmail", "publisherEmails",
                             "advertiserEmails", "observerEmails", "agencyEmails", *partners, "matchingIdFormat",
                             "hashMatchingIdWith", "modelEvaluation", "authenticationRootCertificatePem",
                             "driverEnclaveSpecification", "pythonEnclaveSpecification",
                             "rateLimitPublishDataWindowSeconds", "rateLimitPublishDataNumPerWindow"]
    assert (compute["rateLimitPublishDataWindowSeconds"], compute["rateLimitPublishDataNumPerWindow"]) == (604800, 0)
    if version >= 2:
        assert compute["dataPartnerEmails"] == ["dp@x"]


@pytest.mark.parametrize("text, message", [
    ('{"v0":[]}', "invalid length 0, expected struct CreateMediaInsightsV0 with 21 elements at line 1 column 8"),
    ('{"v1":[]}', "invalid length 0, expected struct CreateMediaInsightsV1 with 22 elements at line 1 column 8"),
    ('{"v2":[]}', "invalid length 0, expected struct CreateMediaInsightsV2 with 25 elements at line 1 column 8"),
    ('{"v3":[]}', "invalid length 0, expected struct CreateMediaInsightsV3 with 26 elements at line 1 column 8"),
    ('{"v3":null}', "invalid type: null, expected struct CreateMediaInsightsV3 at line 1 column 10"),
    ('{"v1":{"id":"x",\n"id":"y"}}', "duplicate field `id` at line 2 column 4"),
])
def test_creation_reading_errors_name_the_version_and_place(text, message):
    assert failure(_vob_py.create_media_insights_dcr_serialized, text) == CREATE + message


def test_members_of_other_versions(pb):
    # A version 2 body under "v3" lacks the exclusion switch; a version 3 body under "v2" reads.
    v2_body = request_for(pb, 2)
    assert (failure(_vob_py.create_media_insights_dcr_serialized, json.dumps({"v3": v2_body}))
            .startswith(CREATE + "missing field `enableExclusionTargeting` at line 1"))
    room = _vob_py.create_media_insights_dcr_serialized(json.dumps({"v2": request_for(pb, 3, enableExclusionTargeting=True)}))
    assert "ENABLE_EXCLUSION_TARGETING" not in _vob_py.get_media_insights_dcr_features_serialized(room)
    # Version 0 knows no data partners: the switch is skipped as an unknown member.
    room = _vob_py.create_media_insights_dcr_serialized(json.dumps({"v0": {**request_for(pb, 0), "enableDataPartner": True}}))
    assert "ENABLE_DATA_PARTNER" not in _vob_py.get_media_insights_dcr_features_serialized(room)


# ---------------------------------------------------------------------------------------------
# Compile

ALL_FEATURES = ["ENABLE_LOOKALIKE", "ENABLE_INSIGHTS", "ENABLE_RETARGETING", "ENABLE_DEBUG_MODE",
                "ENABLE_MODEL_PERFORMANCE_EVALUATION", "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD",
                "HIDE_ABSOLUTE_VALUES_FROM_INSIGHTS", "ENABLE_EXCLUSION_TARGETING"]
# The scripts each version's room carries besides the five ingestion scripts.
SCRIPT_NODES = {
    0: ["compute_relevant_users", "overlap_basic", "compute_overlap_statistics", "prepare_training_data",
        "score_users", "persist_lookalike_audience_users", "compute_insights", "get_audiences_for_advertiser",
        "get_audiences_for_publisher", "compute_available_audiences", "get_audience_user_list",
        "retrieve_model_quality_report"],
}
SCRIPT_NODES[1] = SCRIPT_NODES[0]
SCRIPT_NODES[2] = SCRIPT_NODES[1] + ["get_audience_user_list_for_advertiser"]
SCRIPT_NODES[3] = SCRIPT_NODES[2] + ["score_users_for_model_evaluation"]
INGESTION = ["ingest_demographics", "ingest_segments", "ingest_embeddings", "ingest_audiences", "ingest_matching"]
# The switches of "lm_dcr_config.json", as the version's package reads them.
CONFIG_MEMBERS = ["modelEvaluation", "enableDebugMode", "enableRetargeting", "enableInsights", "enableLookalike"]


@pytest.mark.parametrize("version", range(4))
def test_compiled_room_carries_the_versions_scripts_and_archive(pb, version):
    elements = by_id(compile_room(pb, room_with(pb, version, ALL_FEATURES, dataPartnerEmails=[])))
    directory = SCRIPTS / f"v{version}"
    assert static_content(pb, elements["qj_media_dcr"]) == resources.read_bytes(directory / "qj_media_dcr.tar.gz")
    scripts = {i.removesuffix(".py").removesuffix("_script"): e for i, e in elements.items()
               if i.endswith(("_script", "_script.py")) and not i.startswith("__")}
    assert sorted(scripts) == sorted(INGESTION + SCRIPT_NODES[version])
    for node, element in scripts.items():
        assert static_content(pb, element) == resources.read_bytes(directory / f"{node}.py"), node
    config = json.loads(static_content(pb, elements["lm_dcr_config.json"]))
    members = CONFIG_MEMBERS + ["hideAbsoluteValuesFromInsights"] * (version >= 1) + [
        "enableExclusionTargeting"] * (version >= 3)
    assert list(config) == members and all(config[m] is True for m in members[1:])


@pytest.mark.parametrize("version, features, compute, message", [
    (0, [], {"advertiserEmails": []},
     "User adv@x is set as the main advertiser, however is not listed in the advertiser list []"),
    (0, [], {"advertiserEmails": ["n\x00x", "e\u0301", "c\x01"]},
     'User adv@x is set as the main advertiser, however is not listed in the advertiser list '
     '["n\\0x", "e\\u{301}", "c\\u{1}"]'),
    (1, [], {"publisherEmails": ["a\"b", "c"]},
     'User pub@x is set as the main publisher, however is not listed in the publisher list ["a\\"b", "c"]'),
    (2, [], {"observerEmails": ["pub@x"], "agencyEmails": ["adv@x"]}, "User adv@x cannot have multiple roles"),
    (3, ["ENABLE_DATA_PARTNER"], {"dataPartnerEmails": None}, "Data partner emails not provided"),
    (2, [], {"pythonEnclaveSpecification": {"id": "p", "attestationProtoBase64": "!", "workerProtocol": 1}},
     "Failed to decode attestation specification: Invalid byte 33, offset 0."),
    (0, [], {"driverEnclaveSpecification": {"id": "d", "attestationProtoBase64": "AQ==", "workerProtocol": 1},
             "advertiserEmails": []},
     None),
])
def test_compile_checks_come_before_the_missing_resources(pb, version, features, compute, message):
    got = failure(_vob_py.compile_media_insights_dcr_serialized, room_with(pb, version, features, **compute))
    if message is None:  # a decode error of the attestation wins over the role checks
        assert got.startswith(COMPILE + "failed to decode Protobuf message: ")
    else:
        assert got == COMPILE + message


def test_switches_a_version_does_not_know_are_ignored(pb):
    # Without data partners in versions 0 and 1, their flag asks for no list and grants nothing.
    for version in (0, 1):
        room = compile_room(pb, room_with(pb, version, ["ENABLE_DATA_PARTNER", "ENABLE_EXCLUSION_TARGETING"]))
        assert not [e.id for e in room.initial_configuration.elements
                    if "data_partner" in e.id or "exclusion" in e.id or e.id.endswith("_for_advertiser")]


# ---------------------------------------------------------------------------------------------
# Upgrade and requests

@pytest.mark.parametrize("version", range(4))
def test_each_old_version_upgrades_to_the_latest_and_compiles(pb, version):
    original = json.loads(create(pb, version, enableInsights=True, enableRetargeting=True))
    upgraded = json.loads(_vob_py.upgrade_media_insights_dcr_to_latest(json.dumps(original)))
    compute = original["v0"]["compute"][f"v{version}"]
    expected = {**compute, "dataPartnerEmails": compute.get("dataPartnerEmails")}
    assert upgraded["v0"]["compute"] == {f"v{latest('media_insights')}": expected}
    assert (upgraded["v0"]["features"], upgraded["v0"]["consumes"]) == (original["v0"]["features"],
                                                                      original["v0"]["consumes"])
    # The upgraded room compiles with the latest version's graph and resources, with the features it had.
    room = compile_room(pb, json.dumps(upgraded))
    observer = next(e.userPermission for e in room.initial_configuration.elements if e.id == "permission_observer_obs@x")
    assert "executeComputePermission:compute_insights" in permission_names(observer)


@pytest.mark.parametrize("version", range(4))
def test_publishing_an_old_room_sends_its_compiled_room(pb, version):
    # The requests that name a node do not depend on the room's version; publishing compiles the room.
    stored = json.loads(create(pb, version))
    publish = {"publishDataRoom": {"dataRoom": stored, "showOrganizationLogo": False, "requirePassword": False}}
    request = _vob_py.compile_media_insights_request_serialized(json.dumps(publish), user_auth(pb))
    compiled = _vob_py.compile_media_insights_dcr_serialized(json.dumps(stored))
    assert payload_of(compiled) in request
