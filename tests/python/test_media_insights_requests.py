"""Media-insights requests and responses end to end through the module: every request kind to
its driver request (decoded by the independent protobuf oracle), hexadecimal and reading errors,
driver responses to JSON, the driver's failures and the re-verification of a retrieved room.
"""

import json

import pytest

import _vob_py
from test_media_insights import (compile_room, delimited, failure, parse, parse_bytes, pb,
                                 room_with)

REQUEST = "Failed to compile MIDCR request: "
RESPONSE = "Failed to decompile MIDCR response: "

# ---------------------------------------------------------------------------------------------
# Requests

def user_auth(pb):
    auth = pb.gcg.UserAuth(pki=pb.gcg.Pki(cert_chain_pem=b"chain", signature=b"sig", id_mac=b"mac"))
    return delimited(auth.SerializeToString())


def compile_request(pb, request):
    data = _vob_py.compile_media_insights_request_serialized(json.dumps(request), user_auth(pb))
    message = parse(pb.gcg.GcgRequest, data)
    assert message.user_auth.pki.cert_chain_pem == b"chain"
    return message


PUBLISH = {"dataRoomIdHex": "AbCd", "datasetHashHex": "01", "encryptionKeyHex": "02", "scopeIdHex": "03"}
SCOPED = {"dataRoomIdHex": "abcd", "scopeIdHex": "ff"}
AUDIENCE = {"audience_type": "a", "activation_type": "retarget"}


@pytest.mark.parametrize("kind, leaf", [
    ("AdvertiserDataset", "audiences"), ("PublisherUsersDataset", "matching"),
    ("DemographicsDataset", "demographics"), ("SegmentsDataset", "segments"), ("EmbeddingsDataset", "embeddings"),
    ("ActivatedAudiencesConfig", "activated_audiences.json"),
])
def test_publish_and_unpublish_address_their_leaf(pb, kind, leaf):
    published = compile_request(pb, {f"publish{kind}": PUBLISH}).publishDatasetRequest
    assert (published.dataset_hash, published.data_room_id, published.leaf_id, published.encryption_key,
            published.scope_id) == (b"\x01", b"\xab\xcd", leaf, b"\x02", b"\x03")
    removed = compile_request(pb, {f"unpublish{kind}": {"dataRoomIdHex": "abcd"}}).removePublishedDatasetRequest
    assert (removed.data_room_id, removed.leaf_id) == (b"\xab\xcd", leaf)


def test_publish_dataset_puts_the_hash_first_on_the_wire(pb):
    data = _vob_py.compile_media_insights_request_serialized(
        json.dumps({"publishAdvertiserDataset": PUBLISH}), user_auth(pb))
    publish = parse_bytes(data)[len(user_auth(pb)) + 1:]
    assert publish[publish.index(b"\x0a\x01\x01"):][:7] == b"\x0a\x01\x01\x12\x02\xab\xcd"


@pytest.mark.parametrize("kind, node", [
    ("computeInsights", "compute_insights"), ("computeAvailableAudiences", "compute_available_audiences"),
    ("computeOverlapStatistics", "compute_overlap_statistics"),
    ("getAudiencesForPublisher", "get_audiences_for_publisher"),
    ("getAudiencesForAdvertiser", "get_audiences_for_advertiser"),
    ("ingestAudiencesReport", "ingest_audiences_report"),
    ("retrieveModelQualityReport", "retrieve_model_quality_report"),
])
def test_compute_kinds_run_their_node(pb, kind, node):
    execute = compile_request(pb, {kind: SCOPED}).executeComputeRequest
    assert (execute.data_room_id, list(execute.compute_node_ids), execute.scope_id) == (b"\xab\xcd", [node], b"\xff")
    assert not execute.parameters


@pytest.mark.parametrize("kind, node", [
    ("getAudienceUserList", "get_audience_user_list"),
    ("getAudienceUserListForAdvertiser", "get_audience_user_list_for_advertiser"),
])
@pytest.mark.parametrize("audience, written", [
    (AUDIENCE, '{"audience_type":"a","activation_type":"retarget","reach":null}'),
    ({**AUDIENCE, "reach": 22}, '{"audience_type":"a","activation_type":"retarget","reach":22.0}'),
    ({**AUDIENCE, "reach": 0.1}, '{"audience_type":"a","activation_type":"retarget","reach":0.1}'),
    ({**AUDIENCE, "reach": 1e300}, '{"audience_type":"a","activation_type":"retarget","reach":null}'),
    (["é\"\n", "x"], '{"audience_type":"é\\"\\n","activation_type":"x","reach":null}'),
])
def test_user_lists_pass_the_requested_audience(pb, kind, node, audience, written):
    execute = compile_request(pb, {kind: {**SCOPED, "requestedAudience": audience}}).executeComputeRequest
    assert list(execute.compute_node_ids) == [node]
    assert dict(execute.parameters) == {"requested_audience.json": written}


def test_retrieve_kinds_and_empty_ids(pb):
    assert compile_request(pb, {"retrieveDataRoom": {"dataRoomIdHex": "0a"}}).retrieveDataRoomRequest.data_room_id == b"\n"
    assert compile_request(pb, {"retrievePublishedDatasets": ["0B"]}).retrievePublishedDatasetsRequest.data_room_id == b"\x0b"
    request = compile_request(pb, {"retrieveDataRoom": {"dataRoomIdHex": ""}})
    assert request.WhichOneof("gcg_request") == "retrieveDataRoomRequest"
    assert request.retrieveDataRoomRequest.data_room_id == b""


@pytest.mark.parametrize("flags, metadata", [((False, False), b"\x02\x20\x04"),
                                             ((True, True), b"\x06\x10\x01\x18\x01\x20\x04")])
def test_publish_data_room_compiles_the_room(pb, flags, metadata):
    room = room_with(pb, ["ENABLE_INSIGHTS"])
    request = {"publishDataRoom": {"dataRoom": json.loads(room), "showOrganizationLogo": flags[0],
                                   "requirePassword": flags[1]}}
    create_request_ = compile_request(pb, request).createDataRoomRequest
    assert create_request_.data_room == compile_room(pb, room)
    assert create_request_.high_level_representation == room.replace(" ", "").encode()
    assert create_request_.data_room_metadata == metadata


@pytest.mark.parametrize("request_, message", [
    ({"retrieveDataRoom": {"dataRoomIdHex": "abc"}}, "Odd number of digits"),
    ({"retrieveDataRoom": {"dataRoomIdHex": "a b "}}, "Invalid character ' ' at position 1"),
    ({"publishSegmentsDataset": {**PUBLISH, "datasetHashHex": "zz", "dataRoomIdHex": "1"}},
     "Invalid character 'z' at position 0"),
    ({"computeInsights": {"dataRoomIdHex": "x", "scopeIdHex": "y"}}, "Odd number of digits"),
    ({"computeInsights": {}}, "missing field `dataRoomIdHex` at line 1 column"),
    ({"retrieveDataRoom": []},
     "invalid length 0, expected struct variant MediaInsightsRequest::RetrieveDataRoom with 1 element at line 1 column 23"),
    ({"publishDataRoom": [{}]}, None),
    ({"publishDataRoom": {"dataRoom": None, "showOrganizationLogo": 1, "requirePassword": True}}, None),
    ({"getAudienceUserList": {**SCOPED, "requestedAudience": ["a"]}},
     "invalid length 1, expected struct RequestedAudiencePayload with 3 elements"),
    ({"getAudienceUserList": {**SCOPED, "requestedAudience": {**AUDIENCE, "reach": "1"}}},
     'invalid type: string "1", expected f32'),
    ("retrieveDataRoom", "invalid type: unit variant, expected struct variant"),
    ({"nothing": {}}, "unknown variant `nothing`, expected one of `publishDataRoom`, `retrieveDataRoom`, "
                      "`publishAdvertiserDataset`, `publishPublisherUsersDataset`, `unpublishPublisherUsersDataset`, "
                      "`unpublishAdvertiserDataset`, `unpublishDemographicsDataset`, `unpublishEmbeddingsDataset`, "
                      "`unpublishSegmentsDataset`, `retrievePublishedDatasets`, `computeInsights`, "
                      "`publishDemographicsDataset`, `publishSegmentsDataset`, `publishEmbeddingsDataset`, "
                      "`publishActivatedAudiencesConfig`, `unpublishActivatedAudiencesConfig`, "
                      "`computeAvailableAudiences`, `computeOverlapStatistics`, `getAudienceUserList`, "
                      "`getAudienceUserListForAdvertiser`, `getAudiencesForPublisher`, `getAudiencesForAdvertiser`, "
                      "`ingestAudiencesReport`, `retrieveModelQualityReport` at line 1 column 10"),
])
def test_request_errors(pb, request_, message):
    text = failure(_vob_py.compile_media_insights_request_serialized, json.dumps(request_), user_auth(pb))
    assert text.startswith(REQUEST)
    if message is not None:
        assert text[len(REQUEST):].startswith(message)


def test_request_error_order(pb):
    room = json.loads(room_with(pb, []))
    room["v0"]["compute"] = None
    request = json.dumps({"publishDataRoom": {"dataRoom": room, "showOrganizationLogo": False,
                                              "requirePassword": False}})
    assert (failure(_vob_py.compile_media_insights_request_serialized, request, b"")
            == REQUEST + "Unknown media insights computation definition")
    assert (failure(_vob_py.compile_media_insights_request_serialized,
                    json.dumps({"retrieveDataRoom": {"dataRoomIdHex": ""}}), b"")
            .startswith(REQUEST + "failed to decode Protobuf message: "))


# ---------------------------------------------------------------------------------------------
# Responses

def response_bytes(pb, **variant):
    return delimited(pb.gcg.GcgResponse(**variant).SerializeToString())


def decompile(pb, request, **variant):
    return _vob_py.decompile_media_insights_response_serialized(json.dumps(request), response_bytes(pb, **variant))


def test_responses_by_kind(pb):
    assert json.loads(decompile(pb, {"computeInsights": SCOPED},
                                executeComputeResponse=pb.gcg.ExecuteComputeResponse(job_id=b"\x0a\xff"))) == {
        "computeInsights": {"computeNodeName": "compute_insights", "jobIdHex": "0aff"}}
    assert decompile(pb, {"getAudienceUserListForAdvertiser": {**SCOPED, "requestedAudience": AUDIENCE}},
                     executeComputeResponse=pb.gcg.ExecuteComputeResponse()) == (
        '{"getAudienceUserListForAdvertiser":{"computeNodeName":"get_audience_user_list_for_advertiser",'
        '"jobIdHex":""}}')
    assert decompile(pb, {"publishAdvertiserDataset": PUBLISH},
                     publishDatasetResponse=pb.gcg.EmptyResponse()) == '{"publishAdvertiserDataset":{}}'
    assert decompile(pb, {"unpublishSegmentsDataset": {"dataRoomIdHex": "zz"}},
                     removePublishedDatasetResponse=pb.gcg.EmptyResponse()) == '{"unpublishSegmentsDataset":{}}'
    created = pb.gcg.CreateDataRoomResponse(data_room_id=b"\xAB\x01")
    room = json.loads(room_with(pb, []))
    publish = {"publishDataRoom": {"dataRoom": room, "showOrganizationLogo": False, "requirePassword": False}}
    assert decompile(pb, publish, createDataRoomResponse=created) == '{"publishDataRoom":{"dataRoomId":"ab01"}}'
    datasets = pb.gcg.RetrievePublishedDatasetsResponse(published_datasets=[
        pb.gcg.PublishedDataset(leaf_id="matching", dataset_hash=b"\x01"),
        pb.gcg.PublishedDataset(leaf_id="activated_audiences.json", dataset_hash=b"\x02"),
        pb.gcg.PublishedDataset(leaf_id="matching", dataset_hash=b"\x03"),
        pb.gcg.PublishedDataset(leaf_id="embeddings", dataset_hash=b"\x04")])
    assert decompile(pb, {"retrievePublishedDatasets": {"dataRoomIdHex": ""}},
                     retrievePublishedDatasetsResponse=datasets) == (
        '{"retrievePublishedDatasets":{"advertiserDatasetHashHex":null,"publisherDatasetHashHex":"03",'
        '"demographicsDatasetHashHex":null,"segmentsDatasetHashHex":null,"embeddingsDatasetHashHex":"04"}}')


VALIDATION_ERROR_CASES = [
    ({"message": "M"}, "M"),
    ({"message": "M", "compute_node_id": "n1", "permission_index": 3},
     "M, compute_node_id: n1, permission_index: 3"),
    ({"message": "M", "authentication_method_id": "a", "attestation_specification_id": "s",
      "user_permission_id": ""},
     "M, user_permission_id: , attestation_specification_id: s, authentication_method_iid: a"),
]


@pytest.mark.parametrize("request_, variant, message", [
    ({"computeInsights": SCOPED}, {}, "gcg_response not set"),
    ({"computeInsights": SCOPED}, {"failure": "driver says no"}, "driver says no"),
    ({"computeInsights": SCOPED}, {"createDataRoomResponse": {"data_room_id": b"x"}},
     "Unexpected GcgResponse, cannot decompile as MediaResponse"),
    ({"publishAdvertiserDataset": PUBLISH}, {"removePublishedDatasetResponse": {}},
     "Unexpected GcgResponse, cannot decompile as MediaResponse"),
    ({"retrieveDataRoom": {"dataRoomIdHex": ""}}, {"retrieveDataRoomResponse": {}}, "data_room not set"),
    ({"retrieveDataRoom": {"dataRoomIdHex": ""}}, {"retrieveDataRoomResponse": {"data_room": {}}},
     "High-level representation not set in DCR, cannot interpret as Media DCR"),
    ({"retrieveDataRoom": {"dataRoomIdHex": ""}},
     {"retrieveDataRoomResponse": {"data_room": {}, "high_level_representation": b""}},
     "EOF while parsing a value at line 1 column 0"),
    ({"retrieveDataRoom": {"dataRoomIdHex": ""}},
     {"retrieveDataRoomResponse": {"data_room": {}, "high_level_representation":
                                   b'{"v0":{"features":[],"consumes":{"optional":[]},"compute":null}}'}},
     "Unknown media insights computation definition"),
    *[({"publishDataRoom": {"dataRoom": None, "showOrganizationLogo": False, "requirePassword": False}},
       {"createDataRoomResponse": {"data_room_validation_error": error}}, text)
      for error, text in VALIDATION_ERROR_CASES],
])
def test_response_failures(pb, request_, variant, message):
    if "publishDataRoom" in request_:
        request_["publishDataRoom"]["dataRoom"] = json.loads(room_with(pb, []))
    text = failure(_vob_py.decompile_media_insights_response_serialized, json.dumps(request_),
                   response_bytes(pb, **variant))
    assert text == RESPONSE + message


def test_create_response_without_choice(pb):
    publish = {"publishDataRoom": {"dataRoom": json.loads(room_with(pb, [])), "showOrganizationLogo": False,
                                   "requirePassword": False}}
    assert (failure(_vob_py.decompile_media_insights_response_serialized, json.dumps(publish),
                    response_bytes(pb, createDataRoomResponse={}))
            == RESPONSE + "create_data_room_response not set")
    assert (failure(_vob_py.decompile_media_insights_response_serialized, json.dumps(publish), b"\x05\x0a")
            .startswith(RESPONSE + "failed to decode Protobuf message: "))


def test_retrieved_room_is_verified_by_recompiling_it(pb):
    stored = room_with(pb, ["ENABLE_LOOKALIKE", "ENABLE_INSIGHTS"])
    spaced = json.dumps(json.loads(stored), indent=2)
    data_room = compile_room(pb, stored)
    request = {"retrieveDataRoom": {"dataRoomIdHex": "00"}}
    answer = decompile(pb, request, retrieveDataRoomResponse=pb.gcg.RetrieveDataRoomResponse(
        data_room=data_room, high_level_representation=spaced.encode()))
    compact = json.dumps(json.loads(stored), separators=(",", ":"))
    assert answer == '{"retrieveDataRoom":{"dataRoom":' + compact + "}}"

    tampered = pb.data_room.DataRoom()
    tampered.CopyFrom(data_room)
    tampered.name = "Other"
    message = failure(_vob_py.decompile_media_insights_response_serialized, json.dumps(request), response_bytes(
        pb, retrieveDataRoomResponse=pb.gcg.RetrieveDataRoomResponse(
            data_room=tampered, high_level_representation=stored.encode())))
    head = RESPONSE + "The recompiled Media DCR representation did not reproduce, verification failed\nGot:\n"
    assert message.startswith(head)
    got, recompiled = message[len(head):].split("\nRecompiled:\n")
    assert '"Other"' in got and '"Other"' not in recompiled and '"Room"' in recompiled
