"""Requests and responses against compiled RA-vazev rooms of versions 6 and 7, end to end through
the module: publishing a room sends the compiled room, the compute requests run nodes that the
compiled room has and opens to the right roles, and a retrieved room is verified by compiling its
high-level representation again.
"""

import json

import pytest

import _vob_py
from support.oracle import oracle, parse
from test_ab_media_compile import DL, DP, INS, LAL, MPE, REM, RULE, by_id, compile_room, delimited, failure, room_with
from test_media_insights import permission_names

REQUEST = "Failed to compile Duveradu Duziruz request: "
RESPONSE = "Failed to decompile Duveradu Duziruz response: "
ALL = [LAL, INS, REM, RULE, DL, MPE, DP]
PAYLOAD = {"target_ref": "A", "audiences": [{"kind": "advertiser", "id": "A", "audience_type": "t"}]}
MEMBERS = {"dataRoomIdHex": "0a0b", "scopeIdHex": "cc", "generateAudience": PAYLOAD, "lalAudience": PAYLOAD}


def user_auth():
    pb = oracle().gcg
    return delimited(pb.UserAuth(pki=pb.Pki(cert_chain_pem=b"chain", signature=b"sig", id_mac=b"mac")).SerializeToString())


def gcg_request(kind, members):
    return parse(oracle().gcg.GcgRequest,
                 _vob_py.compile_ab_media_request_serialized(json.dumps({kind: members}), user_auth()))


@pytest.mark.parametrize("version", [6, 7])
def test_publishing_sends_the_compiled_room_and_its_representation(version):
    text = room_with(ALL, version)
    request = gcg_request("publishDataRoom", {"dataRoom": json.loads(text), "showOrganizationLogo": False,
                                              "requirePassword": False}).createDataRoomRequest
    assert request.data_room == compile_room(text)
    assert json.loads(request.high_level_representation) == json.loads(text)


# Who runs each compute request of a room with every feature: the node it runs and the roles that
# may execute it.
COMPUTE_KINDS = [
    ("computeInsights", "compute_insights", {"advertiser", "publisher", "observer", "agency", "data_partner"}),
    ("computeOverlapStatistics", "compute_overlap_statistics",
     {"advertiser", "publisher", "observer", "agency", "data_partner"}),
    ("getMatchingValidationReport", "matching_validation_report", {"publisher"}),
    ("getAudiencesValidationReport", "audiences_validation_report", {"data_partner"}),
    ("getLookalikeAudienceStatistics", "get_lookalike_audience_statistics_id", {"advertiser", "publisher", "agency"}),
    ("getAudienceUserListForPublisher", "get_audience_user_list_for_publisher", {"publisher"}),
    ("getAudienceUserListForAdvertiserLal", "get_audience_user_list_for_advertiser_lal", {"advertiser", "agency"}),
    ("getAudiencesForAdvertiser", "get_audiences_for_advertiser", {"advertiser", "observer", "agency", "data_partner"}),
    ("runCreateAudienceUserListLal", "run_create_audience_user_list_lal", {"advertiser", "agency"}),
    ("estimateAudienceSizeForPublisherLal", "estimate_audience_size_for_publisher_lal", {"publisher"}),
    ("estimateAudienceSizeForAdvertiser", "estimate_audience_size_for_advertiser", {"advertiser", "observer", "agency"}),
    ("getDataAttributes", "get_data_attributes", {"advertiser", "agency"}),
    ("retrieveModelQualityReport", "retrieve_model_quality_report", {"kelvarion"}),
    ("pythonEnvReport", "qj_media_dcr_python_env_report",
     {"advertiser", "publisher", "observer", "agency", "data_partner", "kelvarion"}),
]


@pytest.mark.parametrize("kind, node, roles", COMPUTE_KINDS)
def test_compute_requests_run_nodes_of_the_room_open_to_their_roles(kind, node, roles):
    elements = by_id(compile_room(room_with(ALL)))
    assert node in elements
    request = gcg_request(kind, MEMBERS).executeComputeRequest
    assert list(request.compute_node_ids) == [node]
    for parameter in request.parameters:
        assert elements[parameter].computeNode.WhichOneof("node") == "parameter"
    may_execute = {element.id.split("_")[1] if not element.id.startswith("permission_data_partner_") else "data_partner"
                   for element in elements.values() if element.id.startswith("permission_")
                   and f"executeComputePermission:{node}" in permission_names(element.userPermission)}
    assert may_execute == roles


def retrieved(data_room, high_level):
    pb = oracle()
    response = pb.gcg.GcgResponse(retrieveDataRoomResponse=pb.gcg.RetrieveDataRoomResponse(
        data_room=data_room, high_level_representation=high_level.encode()))
    return delimited(response.SerializeToString())


@pytest.mark.parametrize("version", [6, 7])
def test_a_retrieved_room_is_verified_by_compiling_it_again(version):
    text = room_with(ALL, version)
    data_room = compile_room(text)
    answer = json.loads(_vob_py.decompile_ab_media_response_serialized(
        json.dumps({"retrieveDataRoom": {"dataRoomIdHex": "0a0b"}}), retrieved(data_room, text)))
    assert answer == {"retrieveDataRoom": {"dataRoom": json.loads(text)}}

    # Any change to the stored room or to its representation fails the verification.
    tampered = compile_room(text)
    tampered.initial_configuration.elements[-1].userPermission.permissions.pop()
    other_features = json.loads(text)
    other_features["v0"]["features"].remove(DP)
    for stored, high_level in [(tampered, text), (data_room, json.dumps(other_features))]:
        message = failure(_vob_py.decompile_ab_media_response_serialized,
                          json.dumps({"retrieveDataRoom": {"dataRoomIdHex": "0a0b"}}), retrieved(stored, high_level))
        assert message.startswith(
            RESPONSE + "The recompiled Duveradu Duziruz DCR representation did not reproduce, verification failed"), message
