"""RA-vazev rooms of compute versions 0 to 5 through the module: creation (features, consumer
requirements, compute definition), creation errors, compile decoded by the protobuf oracle (versions
2 to 5: the graph of version 6 carrying the version's own package archive; versions 0 and 1: their
own graph, version 1 differing from version 0 in its archive and its user-list scripts; refused
while a resource is not embedded, after every other compile error), and the upgrade of each to
the latest version, which compiles. The graphs' differences are tested in C++ with stand-in resources
(tests/cpp/ab_media_compiler/graph_by_version_test.cpp).
"""

import json

import pytest

import _vob_py
from support.versions import latest
from test_ab_media_compile import (ALWAYS, COMPILE, CREATE, DEBUG, DL, DP, DROP, HIDE, INS, LAL, MPE, PARTICIPANTS, RATE,
                                   REM, ROLES, RULE, SCRIPTS, SWITCHES_OFF, E, L, R, by_id, compiled, create,
                                   create_request, failure, graph_ids, grants, ids, image, role_lists, room_with,
                                   static_content)

OLD = [2, 3, 4, 5]
FIRST = [0, 1]
ARCHIVES = {0: "v0", 1: "v1", 2: "v2", 3: "v2", 4: "v4", 5: "v4"}
# The validation-fix flags that close each version's feature list.
LATEST = latest("ab_media")
FIXES = {2: [], 3: ALWAYS[3:4], 4: ALWAYS[3:4], 5: ALWAYS[3:5], 6: ALWAYS[3:5], 7: ALWAYS[3:5]}


def archive(version):
    return f"scripts/ab_media/{ARCHIVES[version]}/qj_media_dcr.tar.gz"


def embedded(version):
    return (SCRIPTS.parent.parent / archive(version)).exists()


# ---------------------------------------------------------------------------------------------
# Creation

@pytest.mark.parametrize("version", [*OLD, 6, 7])
@pytest.mark.parametrize("overrides, head", [
    ({}, [RATE, *ALWAYS[:2], DROP, ALWAYS[2]]),
    ({"enableRateLimitingOnPublishDataset": False, "enableDropInvalidRows": False}, ALWAYS[:3]),
    ({"enableLookalikeAudiences": True, "enableInsights": True, "enableDataPartner": True,
      "enableRateLimitingOnPublishDataset": False, "enableAdvertiserAudienceDownload": True},
     [LAL, INS, DP, *ALWAYS[:2], "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD", DROP, ALWAYS[2]]),
])
def test_creation_features_end_with_the_versions_validation_fixes(version, overrides, head):
    room = create(version, **overrides)["v0"]
    assert room["features"] == head + FIXES[version]
    assert room["consumes"] == create(7, **overrides)["v0"]["consumes"]
    stored = room["compute"][f"v{version}"]
    assert list(room["compute"]) == [f"v{version}"]
    assert stored == create(7, **overrides)["v0"]["compute"]["v7"]
    assert (stored["rateLimitPublishDataWindowSeconds"], stored["rateLimitPublishDataNumPerWindow"]) == (604800, 10)


@pytest.mark.parametrize("version", OLD)
@pytest.mark.parametrize("request_, message", [
    (1, "invalid type: integer `1`, expected struct CreateAbMediaV{v} at line 1 column 8"),
    ({k: v for k, v in create_request().items() if k != "id"}, "missing field `id` at line 1 column "),
    ({**create_request(), "enableDropInvalidRows": None}, "invalid type: null, expected a boolean at line 1 column "),
    (json.dumps(create_request())[:-1] + ', "id": "again"}', "duplicate field `id` at line 1 column "),
    ({**create_request(), "rateLimitPublishDataWindowSeconds": 4294967296},
     "invalid value: integer `4294967296`, expected u32 at line 1 column "),
    ({**create_request(), "matchingIdFormat": "EMAILS"}, "unknown variant `EMAILS`, expected one of "),
])
def test_creation_errors(version, request_, message):
    text = f'{{"v{version}": {request_ if isinstance(request_, str) else json.dumps(request_)}}}'
    found = failure(_vob_py.create_ab_media_dcr_serialized, text)
    assert found.startswith(CREATE + message.format(v=version)), found


@pytest.mark.parametrize("version", OLD)
def test_creation_array_form_reads_like_the_object(version):
    request = create_request(enableDropInvalidRows=False, modelEvaluation=None, enableRateLimitingOnPublishDataset=None,
                             rateLimitPublishDataWindowSeconds=None, rateLimitPublishDataNumPerWindow=None,
                             enableAdvertiserAudienceDownload=None, hashMatchingIdWith=None)
    order = ["id", "name", "mainPublisherEmail", "mainAdvertiserEmail", "publisherEmails", "advertiserEmails",
             "observerEmails", "agencyEmails", "dataPartnerEmails", *SWITCHES_OFF, "enableDropInvalidRows",
             "modelEvaluation", "enableRateLimitingOnPublishDataset", "rateLimitPublishDataWindowSeconds",
             "rateLimitPublishDataNumPerWindow", "enableAdvertiserAudienceDownload", "authenticationRootCertificatePem",
             "driverEnclaveSpecification", "pythonEnclaveSpecification", "matchingIdFormat", "hashMatchingIdWith"]
    as_array = _vob_py.create_ab_media_dcr_serialized(json.dumps({f"v{version}": [request[k] for k in order]}))
    assert as_array == _vob_py.create_ab_media_dcr_serialized(json.dumps({f"v{version}": request}))
    short = failure(_vob_py.create_ab_media_dcr_serialized,
                    json.dumps({f"v{version}": [request[k] for k in order[:26]]}))
    assert short.startswith(CREATE + f"invalid length 26, expected struct CreateAbMediaV{version} with 27 elements")


# Versions 0 and 1: neither the dropping of invalid rows nor the validation of publisher datasets.
@pytest.mark.parametrize("version", FIRST)
@pytest.mark.parametrize("overrides, features", [
    ({}, [RATE, *ALWAYS[:2]]),
    ({"enableRateLimitingOnPublishDataset": False, "enableDropInvalidRows": True}, ALWAYS[:2]),
    ({**{k: True for k in SWITCHES_OFF}, "modelEvaluation": {"preScopeMerge": [], "postScopeMerge": []},
      "enableAdvertiserAudienceDownload": True, "hashMatchingIdWith": "SHA256_HEX"},
     [LAL, INS, REM, RATE, "ENABLE_HIDE_ABSOLUTE_AUDIENCE_SIZES", MPE, DEBUG, DP, *ALWAYS[:2], DL, RULE]),
    ({"enableLookalikeAudiences": True, "enableAdvertiserAudienceDownload": False,
      "rateLimitPublishDataWindowSeconds": 0}, [LAL, RATE, *ALWAYS[:2]]),
])
def test_versions_0_and_1_creation(version, overrides, features):
    room = create(version, **overrides)["v0"]
    assert room["features"] == features
    latest = create(7, **overrides)["v0"]
    assert room["consumes"] == {**latest["consumes"], "optional": latest["consumes"]["optional"][1:]}
    assert latest["consumes"]["optional"][0] == {"name": "DROP_INVALID_ROWS", "details": {"type": "SUPPORTED"}}
    assert room["compute"] == {f"v{version}": latest["compute"]["v7"]}


@pytest.mark.parametrize("version", FIRST)
@pytest.mark.parametrize("request_, message", [
    (1, "invalid type: integer `1`, expected struct CreateAbMediaV{v} at line 1 column 8"),
    ({k: v for k, v in create_request().items() if k != "enableRuleBasedAudiences"},
     "missing field `enableRuleBasedAudiences` at line 1 column "),
    ({**create_request(), "enableDebugMode": None}, "invalid type: null, expected a boolean at line 1 column "),
    (json.dumps(create_request())[:-1] + ', "id": "again"}', "duplicate field `id` at line 1 column "),
    ({**create_request(), "rateLimitPublishDataNumPerWindow": -1}, "invalid value: integer `-1`, expected u32 at line 1 column "),
    ({**create_request(), "hashMatchingIdWith": "MD5"}, "unknown variant `MD5`, expected `SHA256_HEX` at line 1 column "),
])
def test_versions_0_and_1_creation_errors(version, request_, message):
    text = f'{{"v{version}": {request_ if isinstance(request_, str) else json.dumps(request_)}}}'
    found = failure(_vob_py.create_ab_media_dcr_serialized, text)
    assert found.startswith(CREATE + message.format(v=version)), found


# ---------------------------------------------------------------------------------------------
# Compile: the graph of version 6 with the version's archive, refused while that is not embedded

@pytest.mark.parametrize("version", [*FIRST, *OLD])
def test_compile_errors_come_first_and_a_missing_archive_is_refused(version):
    refusal = f"RA-vazev compute version v{version} cannot be compiled yet: its enclave resource "
    if not embedded(version):
        assert (failure(_vob_py.compile_ab_media_dcr_serialized, room_with([LAL, INS, DP], version))
                == COMPILE + refusal + f"{archive(version)} is not embedded")
    elif version in FIRST:  # the archive is there; a script may not be yet
        try:
            compiled([LAL, INS, DP], version)
        except OSError as missing:
            assert str(missing).startswith(COMPILE + refusal + "scripts/ab_media/v")
            assert str(missing).endswith(".py is not embedded")
    assert (failure(_vob_py.compile_ab_media_dcr_serialized, room_with([], version, observerEmails=["adv@x"]))
            == COMPILE + "User adv@x cannot have multiple roles")
    assert (failure(_vob_py.compile_ab_media_dcr_serialized, room_with([DP], version, dataPartnerEmails=None))
            == COMPILE + "Data partner emails not provided")
    bad = {"id": "p", "attestationProtoBase64": "!!", "workerProtocol": 2}
    assert failure(_vob_py.compile_ab_media_dcr_serialized, room_with([], version, pythonEnclaveSpecification=bad)
                   ).startswith(COMPILE + "Failed to decode attestation specification: ")


@pytest.mark.parametrize("version", OLD)
@pytest.mark.parametrize("features", [[INS], [LAL, INS, REM, RULE, DL, MPE, DEBUG]])
def test_compiled_room_is_version_6_graph_with_the_versions_archive(version, features):
    if not embedded(version):
        pytest.skip(f"{archive(version)} is not embedded")
    old, v6 = compiled(features, version), compiled(features, 6)
    assert graph_ids(old) == graph_ids(v6)
    assert ids(old)[-1].startswith("permission_kelvarion_")
    old_elements, v6_elements = by_id(old), by_id(v6)
    assert static_content(old_elements["qj_media_dcr"]) == (SCRIPTS.parent.parent / archive(version)).read_bytes()
    differing = [i for i in graph_ids(old) if old_elements[i] != v6_elements[i]]
    assert differing == ["qj_media_dcr"]


def compiles(version):
    try:
        compiled([LAL, INS, REM, RULE, DL, MPE, DEBUG], version)
    except OSError:
        return False
    return True


@pytest.mark.parametrize("features", [[], [INS, DP], [LAL, INS, REM, RULE, DL, MPE, DEBUG]])
def test_versions_0_and_1_compile_alike_but_for_archive_and_user_list_scripts(features):
    if not (compiles(0) and compiles(1)):
        pytest.skip("the resources of versions 0 and 1 are not all embedded")
    v0, v1 = compiled(features, 0), compiled(features, 1)
    assert ids(v0) == ids(v1)
    assert ids(v0)[:4] == ["config.json", "qj_media_dcr", "attestation_specification-driver",
                           "attestation_specification-python"]
    v0_elements, v1_elements = by_id(v0), by_id(v1)
    differing = [i for i in ids(v0) if v0_elements[i] != v1_elements[i]]
    assert differing[0] == "qj_media_dcr"
    assert all(i.startswith("get_audience_user_list_for_") and i.endswith("_script.py") for i in differing[1:])
    for version, elements in [(0, v0_elements), (1, v1_elements)]:
        assert static_content(elements["qj_media_dcr"]) == (SCRIPTS.parent.parent / archive(version)).read_bytes()


def plain_graph(features):
    """The element ids of a version 0 or 1 room but validation nodes and user permissions."""
    f = set(features)
    lal, download = LAL in f, DL in f
    out = ["config.json", "qj_media_dcr", "attestation_specification-driver", "attestation_specification-python",
           "audiences", "matching", "segments", "demographics", "embeddings", "audiences.json"]
    containers = []

    def node(name, suffix="_script.py"):
        out.extend([name + suffix, name])
        containers.append(name)

    for dataset in ("demographics", "segments", "embeddings", "audiences", "matching"):
        node(f"ingest_{dataset}", "_script")
    out.append("ingest_audiences_report")
    for name in ("compute_relevant_users", "compute_overlap", "compute_overlap_statistics", "get_data_attributes"):
        node(name)
    if lal:
        for name in ("prepare_user_data", "score_users", "score_users_for_model_evaluation",
                     "estimate_audience_size_for_advertiser_lal", "estimate_audience_size_for_publisher_lal",
                     "get_lookalike_audience_statistics_id", "get_audience_user_list_for_publisher_lal",
                     "create_audience_user_list_lal", "run_create_audience_user_list_lal",
                     *(["get_audience_user_list_for_advertiser_lal"] if download else [])):
            node(name)
    if INS in f:
        node("compute_insights")
    if {LAL, REM, RULE} & f:
        out.extend(["generate_audience.json", "lal_audience.json"])
        for name in ("get_audiences_for_advertiser", "get_audiences_for_publisher", "get_audience_user_list_for_publisher",
                     "create_audience_user_list", "run_create_audience_user_list",
                     "estimate_audience_size_for_advertiser", "estimate_audience_size_for_publisher",
                     *(["get_audience_user_list_for_advertiser"] if download else [])):
            node(name)
    if lal and MPE in f:
        node("retrieve_model_quality_report")
    if DEBUG in f:
        for name in containers:
            out.extend([name + "_log", name + "_timer_report"])
    return out + ["authentication_method"], containers


def plain_permissions(features, role):
    """The grants of a version 0 or 1 room written out, in their order."""
    f = set(features)
    lal, download = LAL in f, DL in f
    pub, ag = {"publisher"}, {"advertiser", "agency"}
    aog, apg = ag | {"observer"}, ag | {"publisher"}
    g = []
    if DEBUG in f:
        for name in plain_graph(features)[1]:
            g += [(p, PARTICIPANTS) for p in (E(name + "_log"), R(name + "_log"), E(name + "_timer_report"),
                                              R(name + "_timer_report"))]
    g += [("retrieveDataRoomPermission", PARTICIPANTS), ("updateDataRoomStatusPermission", apg),
          ("retrievePublishedDatasetsPermission", PARTICIPANTS), (E("compute_overlap_statistics"), PARTICIPANTS),
          (R("compute_overlap_statistics"), PARTICIPANTS),
          *[(L(leaf), pub) for leaf in ("matching", "segments", "demographics", "embeddings")],
          ("retrieveAuditLogPermission", PARTICIPANTS), ("executeDevelopmentComputePermission", apg if download else pub)]
    owner = {"data_partner"} if DP in f else {"advertiser"}
    for report in ("ingest_audiences_report", "audiences_validation_report"):
        g += [(E(report), owner), (R(report), owner)]
    g += [(L("audiences"), owner)]
    if INS in f:
        g += [(E("compute_insights"), PARTICIPANTS), (R("compute_insights"), PARTICIPANTS - {"data_partner"})]
    pairs = []
    if lal:
        pairs += [("run_create_audience_user_list_lal", ag), ("estimate_audience_size_for_publisher_lal", pub),
                  ("estimate_audience_size_for_advertiser_lal", aog), ("get_audience_user_list_for_publisher_lal", pub),
                  ("get_lookalike_audience_statistics_id", apg)]
        if download:
            pairs += [("get_audience_user_list_for_advertiser_lal", ag)]
    for name, roles in pairs:
        g += [(E(name), roles), (R(name), roles)]
    if {LAL, REM, RULE} & f:
        for name in ("get_audiences_for_publisher", "get_audience_user_list_for_publisher",
                     "estimate_audience_size_for_publisher"):
            g += [(E(name), pub), (R(name), pub)]
        g += [(E("get_audiences_for_advertiser"), aog | {"data_partner"}), (R("get_audiences_for_advertiser"), aog),
              (L("audiences.json"), ag)]
        for name, roles in [("run_create_audience_user_list", ag), ("estimate_audience_size_for_advertiser", aog),
                            ("get_data_attributes", ag), *([("get_audience_user_list_for_advertiser", ag)] if download else [])]:
            g += [(E(name), roles), (R(name), roles)]
    if lal and MPE in f:
        roles = set(ROLES) if DEBUG in f else {"kelvarion"}
        g += [(p, roles) for p in (E("retrieve_model_quality_report"), R("retrieve_model_quality_report"),
                                   "retrieveDataRoomPermission", "retrievePublishedDatasetsPermission")]
    return grants(g, role)


PLAIN_FEATURE_SETS = [[], [INS, DP], [REM, DL, DEBUG], [LAL, MPE], [RULE, RATE, HIDE],
                      [LAL, INS, REM, RULE, DL, MPE, DP, DEBUG, RATE]]


@pytest.mark.parametrize("version", FIRST)
@pytest.mark.parametrize("features", PLAIN_FEATURE_SETS, ids=lambda f: "+".join(x.removeprefix("ENABLE_") for x in f) or "none")
def test_versions_0_and_1_elements_and_permissions(version, features):
    if not compiles(version):
        pytest.skip(f"the resources of version {version} are not all embedded")
    data_room = compiled(features, version)
    assert graph_ids(data_room) == plain_graph(features)[0]
    assert [i for i in ids(data_room) if "_validation" in i] == [
        "__validation_script", "__validation_check", "audiences_validation_config", "audiences_validation",
        "audiences_validation_log", "audiences_validation_report", "audiences_validation_check"]
    lists = role_lists(data_room)
    assert set(lists) == {r for r in ROLES if (r != "data_partner" or DP in features)
                          and (r != "kelvarion" or {LAL, MPE} <= set(features))}
    for role, found in lists.items():
        assert found == plain_permissions(features, role), role
    elements = by_id(data_room)
    assert list(image(elements["compute_overlap"]).command) == ["python3", "/input/run.py"]
    assert list(elements["ingest_audiences"].computeNode.branch.dependencies)[-1] == "audiences_validation_check"


# ---------------------------------------------------------------------------------------------
# Upgrade to the latest version

@pytest.mark.parametrize("version", [*FIRST, *OLD])
def test_upgrade_to_the_latest_version_keeps_features_and_compiles(version):
    room = create(version, enableLookalikeAudiences=True, enableInsights=True, hashMatchingIdWith="SHA256_HEX",
                  rateLimitPublishDataNumPerWindow=0)
    upgraded = json.loads(_vob_py.upgrade_ab_media_dcr_to_latest(json.dumps(room)))
    assert upgraded["v0"]["features"] == room["v0"]["features"]
    assert upgraded["v0"]["consumes"] == room["v0"]["consumes"]
    assert upgraded["v0"]["compute"] == {f"v{LATEST}": room["v0"]["compute"][f"v{version}"]}
    data_room = _vob_py.compile_ab_media_dcr_serialized(json.dumps(upgraded))
    latest_room = create(LATEST, enableLookalikeAudiences=True, enableInsights=True, hashMatchingIdWith="SHA256_HEX",
                         rateLimitPublishDataNumPerWindow=0)
    latest_room["v0"]["features"] = room["v0"]["features"]
    assert data_room == _vob_py.compile_ab_media_dcr_serialized(json.dumps(latest_room))
