"""Lookalike-media requests and responses end to end through the module: every request kind to
its driver request (decoded by the independent protobuf oracle), hexadecimal and reading errors,
driver responses to JSON, the driver's failures and the re-verification of a retrieved room.
"""

import json

import pytest

import _vob_py
from support.versions import UNKNOWN_TAG
from test_lookalike_media import UNKNOWN, compile_room, create, legacy_room, room_with
from test_media_insights import failure, parse, pb  # noqa: F401
from test_media_insights_requests import response_bytes, user_auth

REQUEST = "Failed to compile LMDCR request: "
RESPONSE = "Failed to decompile LMDCR response: "

# ---------------------------------------------------------------------------------------------
# Requests


def compile_request(pb, request):
    data = _vob_py.compile_lookalike_media_request_serialized(json.dumps(request), user_auth(pb))
    message = parse(pb.gcg.GcgRequest, data)
    assert message.user_auth.pki.cert_chain_pem == b"chain"
    return message


PUBLISH = {"dataRoomIdHex": "AbCd", "datasetHashHex": "01", "encryptionKeyHex": "02", "scopeIdHex": "03"}
SCOPED = {"dataRoomIdHex": "0A1b", "scopeIdHex": "ff"}
AUDIENCE = {"audienceType": "a", "reach": 10}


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


@pytest.mark.parametrize("kind, node", [
    ("calculateOverlapBasic", "overlap_basic"), ("calculateOverlapInsights", "consentless_overlap_insights"),
    ("calculateModelledAudienceInsights", "modelled_audience_insights"),
    ("calculateModelledAudienceInsightsView", "modelled_audience_insights_view"),
    ("computeAudienceSizes", "compute_audience_sizes"),
    ("viewPublishedActivatedAudiences", "view_published_activated_audiences"),
    ("viewActivatedAudiences", "view_activated_audiences"),
    ("ingestAudiencesReport", "ingest_audiences_report"),
    ("retrieveModelQualityReport", "retrieve_model_quality_report"),
])
def test_compute_kinds_run_their_node(pb, kind, node):
    request = compile_request(pb, {kind: SCOPED})
    execute = request.executeComputeRequest
    assert (execute.data_room_id, list(execute.compute_node_ids), execute.scope_id) == (b"\x0a\x1b", [node], b"\xff")
    assert not execute.parameters
    # Field 3 false and no field 6: the message holds fields 1, 2 and 4 only.
    assert execute.SerializeToString() == b"\x0a\x02\x0a\x1b\x12" + bytes([len(node)]) + node.encode() + b"\x22\x01\xff"


@pytest.mark.parametrize("audience, written", [
    (AUDIENCE, '{"audienceType":"a","reach":10.0}'),
    ({"reach": 0.1, "audienceType": "é\"\n"}, '{"audienceType":"é\\"\\n","reach":0.1}'),
    ({"audienceType": "a", "reach": 1e39}, '{"audienceType":"a","reach":null}'),
    (["b", -3], '{"audienceType":"b","reach":-3.0}'),
])
def test_get_lookalike_audience_passes_the_requested_audience(pb, audience, written):
    execute = compile_request(pb, {"getLookalikeAudience": {**SCOPED, "requestedAudience": audience}}).executeComputeRequest
    assert list(execute.compute_node_ids) == ["get_lookalike_audience"]
    assert dict(execute.parameters) == {"requested_audience.json": written}


def test_retrieve_kinds_and_empty_ids(pb):
    assert compile_request(pb, {"retrieveDataRoom": {"dataRoomIdHex": "0A1b"}}).retrieveDataRoomRequest.data_room_id == b"\x0a\x1b"
    assert compile_request(pb, {"retrieveDataRoom": ["0B"]}).retrieveDataRoomRequest.data_room_id == b"\x0b"
    assert compile_request(pb, {"retrieveDataRoom": {"dataRoomIdHex": "00", "other": [1]}}).retrieveDataRoomRequest.data_room_id == b"\x00"
    assert compile_request(pb, {"retrievePublishedDatasets": ["0c"]}).retrievePublishedDatasetsRequest.data_room_id == b"\x0c"
    request = compile_request(pb, {"retrieveDataRoom": {"dataRoomIdHex": ""}})
    assert request.WhichOneof("gcg_request") == "retrieveDataRoomRequest"
    assert request.retrieveDataRoomRequest.SerializeToString() == b""


@pytest.mark.parametrize("flags, metadata", [((False, False), b"\x02\x20\x03"),
                                             ((True, True), b"\x06\x10\x01\x18\x01\x20\x03")])
def test_publish_data_room_compiles_the_room(pb, flags, metadata):
    room = room_with(pb, ["ENABLE_DEBUG_MODE"])
    request = {"publishDataRoom": {"dataRoom": json.loads(room), "showOrganizationLogo": flags[0],
                                   "requirePassword": flags[1]}}
    create_request_ = compile_request(pb, request).createDataRoomRequest
    assert create_request_.data_room == compile_room(pb, room)
    assert create_request_.high_level_representation == room.replace(" ", "").encode()
    assert create_request_.data_room_metadata == metadata


@pytest.mark.parametrize("request_, message", [
    ({"retrieveDataRoom": {"dataRoomIdHex": "zzz"}}, "Odd number of digits"),
    ({"retrieveDataRoom": {"dataRoomIdHex": "a b "}}, "Invalid character ' ' at position 1"),
    ({"calculateOverlapBasic": {"dataRoomIdHex": "00", "scopeIdHex": "0g"}}, "Invalid character 'g' at position 1"),
    ({"publishSegmentsDataset": {**PUBLISH, "datasetHashHex": "zz", "dataRoomIdHex": "1"}},
     "Invalid character 'z' at position 0"),
    ({"calculateOverlapBasic": {}}, "missing field `dataRoomIdHex` at line 1 column"),
    ({"calculateOverlapBasic": {"dataRoomIdHex": ""}}, "missing field `scopeIdHex` at line 1 column"),
    ({"retrieveDataRoom": {"dataRoomIdHex": None}}, "invalid type: null, expected a string at line 1 column"),
    ({"retrieveDataRoom": []},
     "invalid length 0, expected struct variant LookalikeMediaRequest::RetrieveDataRoom with 1 element at line 1 "
     "column 23"),
    ({"publishDataRoom": [{}]}, None),
    ({"publishDataRoom": {"dataRoom": {"v3": {"features": [], "consumes": {"optional": [], "required": []}, "compute": None}}, "showOrganizationLogo": True}},
     "missing field `requirePassword`"),
    ({"getLookalikeAudience": {**SCOPED, "requestedAudience": ["a"]}},
     "invalid length 1, expected struct RequestedAudiencePayload with 2 elements"),
    ({"getLookalikeAudience": {**SCOPED, "requestedAudience": {**AUDIENCE, "reach": "1"}}},
     'invalid type: string "1", expected f32'),
    ("retrieveDataRoom", "invalid type: unit variant, expected struct variant"),
    ({"RetrieveDataRoom": {}}, "unknown variant `RetrieveDataRoom`, expected one of `publishDataRoom`, "
                               "`retrieveDataRoom`, `publishAdvertiserDataset`, `publishPublisherUsersDataset`, "
                               "`unpublishPublisherUsersDataset`, `unpublishAdvertiserDataset`, "
                               "`unpublishDemographicsDataset`, `unpublishEmbeddingsDataset`, "
                               "`unpublishSegmentsDataset`, `retrievePublishedDatasets`, `calculateOverlapBasic`, "
                               "`calculateOverlapInsights`, `publishDemographicsDataset`, `publishSegmentsDataset`, "
                               "`publishEmbeddingsDataset`, `publishActivatedAudiencesConfig`, "
                               "`unpublishActivatedAudiencesConfig`, `calculateModelledAudienceInsights`, "
                               "`calculateModelledAudienceInsightsView`, `computeAudienceSizes`, "
                               "`getLookalikeAudience`, `viewPublishedActivatedAudiences`, `viewActivatedAudiences`, "
                               "`ingestAudiencesReport`, `retrieveModelQualityReport` at line 1 column 19"),
    ({"retrieveDataRoom": {"dataRoomIdHex": ""}, "x": 1}, None),
    ({}, None),
    (3, None),
])
def test_request_errors(pb, request_, message):
    text = failure(_vob_py.compile_lookalike_media_request_serialized, json.dumps(request_), user_auth(pb))
    assert text.startswith(REQUEST)
    if message is not None:
        assert text[len(REQUEST):].startswith(message), text


def test_request_error_order(pb):
    room = json.loads(room_with(pb, []))
    room["v3"]["compute"] = {UNKNOWN_TAG: {}}
    request = json.dumps({"publishDataRoom": {"dataRoom": room, "showOrganizationLogo": False,
                                              "requirePassword": False}})
    assert failure(_vob_py.compile_lookalike_media_request_serialized, request, b"") == REQUEST + UNKNOWN
    legacy = json.dumps({"publishDataRoom": {"dataRoom": {"v1": legacy_room(pb)}, "showOrganizationLogo": False,
                                             "requirePassword": False}})
    assert _vob_py.compile_lookalike_media_request_serialized(legacy, user_auth(pb))
    for auth in [b"", b"\x05\x0a"]:
        assert (failure(_vob_py.compile_lookalike_media_request_serialized,
                        json.dumps({"retrieveDataRoom": {"dataRoomIdHex": ""}}), auth)
                .startswith(REQUEST + "failed to decode Protobuf message: "))
    assert (failure(_vob_py.compile_lookalike_media_request_serialized,
                    json.dumps({"retrieveDataRoom": {"dataRoomIdHex": "0"}}), b"") == REQUEST + "Odd number of digits")


# ---------------------------------------------------------------------------------------------
# Responses

def decompile(pb, request, **variant):
    return _vob_py.decompile_lookalike_media_response_serialized(json.dumps(request), response_bytes(pb, **variant))


def publish_room(room):
    return {"publishDataRoom": {"dataRoom": json.loads(room), "showOrganizationLogo": False, "requirePassword": False}}


@pytest.mark.parametrize("kind, node", [
    ("calculateOverlapBasic", "overlap_basic"), ("calculateOverlapInsights", "consentless_overlap_insights"),
    ("calculateModelledAudienceInsights", "modelled_audience_insights"),
    ("calculateModelledAudienceInsightsView", "modelled_audience_insights_view"),
    ("computeAudienceSizes", "compute_audience_sizes"), ("getLookalikeAudience", "get_lookalike_audience"),
    ("viewPublishedActivatedAudiences", "view_published_activated_audiences"),
    ("viewActivatedAudiences", "view_activated_audiences"), ("ingestAudiencesReport", "ingest_audiences_report"),
    ("retrieveModelQualityReport", "retrieve_model_quality_report"),
])
def test_compute_responses(pb, kind, node):
    request = {kind: {**SCOPED, "requestedAudience": AUDIENCE} if kind == "getLookalikeAudience" else SCOPED}
    answered = decompile(pb, request, executeComputeResponse=pb.gcg.ExecuteComputeResponse(job_id=b"\x0a\xff"))
    assert answered == '{"%s":{"computeNodeName":"%s","jobIdHex":"0aff"}}' % (kind, node)
    assert json.loads(decompile(pb, request, executeComputeResponse=pb.gcg.ExecuteComputeResponse()))[kind][
        "jobIdHex"] == ""


def test_responses_without_room(pb):
    assert decompile(pb, {"publishAdvertiserDataset": PUBLISH},
                     publishDatasetResponse=pb.gcg.EmptyResponse()) == '{"publishAdvertiserDataset":{}}'
    assert decompile(pb, {"unpublishActivatedAudiencesConfig": {"dataRoomIdHex": "zz"}},
                     removePublishedDatasetResponse=pb.gcg.EmptyResponse()) == (
        '{"unpublishActivatedAudiencesConfig":{}}')
    created = pb.gcg.CreateDataRoomResponse(data_room_id=b"\xAB\x01")
    assert decompile(pb, publish_room(room_with(pb, [])), createDataRoomResponse=created) == (
        '{"publishDataRoom":{"dataRoomId":"ab01"}}')
    datasets = pb.gcg.RetrievePublishedDatasetsResponse(published_datasets=[
        pb.gcg.PublishedDataset(leaf_id="matching", dataset_hash=b"\x01"),
        pb.gcg.PublishedDataset(leaf_id="activated_audiences.json", dataset_hash=b"\x02"),
        pb.gcg.PublishedDataset(leaf_id="matching", dataset_hash=b"\x03"),
        pb.gcg.PublishedDataset(leaf_id="Audiences", dataset_hash=b"\x05"),
        pb.gcg.PublishedDataset(leaf_id="embeddings", dataset_hash=b"\x04")])
    assert decompile(pb, {"retrievePublishedDatasets": {"dataRoomIdHex": ""}},
                     retrievePublishedDatasetsResponse=datasets) == (
        '{"retrievePublishedDatasets":{"advertiserDatasetHashHex":null,"publisherDatasetHashHex":"03",'
        '"demographicsDatasetHashHex":null,"segmentsDatasetHashHex":null,"embeddingsDatasetHashHex":"04"}}')
    assert json.loads(decompile(pb, {"retrievePublishedDatasets": {"dataRoomIdHex": ""}},
                                retrievePublishedDatasetsResponse=pb.gcg.RetrievePublishedDatasetsResponse())) == {
        "retrievePublishedDatasets": dict.fromkeys(
            ["advertiserDatasetHashHex", "publisherDatasetHashHex", "demographicsDatasetHashHex",
             "segmentsDatasetHashHex", "embeddingsDatasetHashHex"])}


@pytest.mark.parametrize("fields, message", [
    ({"message": "M"}, "M"),
    ({"message": "M", "permission_index": 3}, "M, permission_index: 3"),
    ({"message": "M", "authentication_method_id": "a"}, "M, authentication_method_iid: a"),
    ({"message": "M", "authentication_method_id": "a", "attestation_specification_id": "s",
      "user_permission_id": "", "compute_node_id": "n"},
     "M, compute_node_id: n, user_permission_id: , attestation_specification_id: s, authentication_method_iid: a"),
])
def test_room_rejected_by_the_driver(pb, fields, message):
    rejected = pb.gcg.CreateDataRoomResponse(data_room_validation_error=pb.gcg.DataRoomValidationError(**fields))
    assert failure(_vob_py.decompile_lookalike_media_response_serialized, json.dumps(publish_room(room_with(pb, []))),
                   response_bytes(pb, createDataRoomResponse=rejected)) == RESPONSE + message


@pytest.mark.parametrize("request_, answer, message", [
    ({"retrieveDataRoom": {"dataRoomIdHex": ""}}, b"\x00", "gcg_response not set"),
    ({"retrieveDataRoom": {"dataRoomIdHex": ""}}, b"", "failed to decode Protobuf message: "),
    ({"retrieveDataRoom": {"dataRoomIdHex": ""}}, b"\x05\x0a", "failed to decode Protobuf message: "),
    ({"retrieveDataRoom": {"dataRoomIdHex": ""}}, "datasets", "Unexpected GcgResponse, cannot decompile as MediaResponse"),
    ({"unpublishAdvertiserDataset": {"dataRoomIdHex": ""}}, "published",
     "Unexpected GcgResponse, cannot decompile as MediaResponse"),
    ({"computeAudienceSizes": SCOPED}, "failure", "driver says no"),
    ("publish", "failure", "driver says no"),
    ("publish", "created", "create_data_room_response not set"),
    ({"retrieveDataRoom": {"dataRoomIdHex": ""}}, "retrieved", "data_room not set"),
    ({"nothing": {}}, b"\x00", "unknown variant `nothing`"),
])
def test_response_errors(pb, request_, answer, message):
    answers = {
        "datasets": response_bytes(pb, retrievePublishedDatasetsResponse=pb.gcg.RetrievePublishedDatasetsResponse()),
        "published": response_bytes(pb, publishDatasetResponse=pb.gcg.EmptyResponse()),
        "failure": response_bytes(pb, failure="driver says no"),
        "created": response_bytes(pb, createDataRoomResponse=pb.gcg.CreateDataRoomResponse()),
        "retrieved": response_bytes(pb, retrieveDataRoomResponse=pb.gcg.RetrieveDataRoomResponse()),
    }
    if request_ == "publish":
        request_ = publish_room(room_with(pb, []))
    data = answers.get(answer, answer)
    text = failure(_vob_py.decompile_lookalike_media_response_serialized, json.dumps(request_), data)
    assert text.startswith(RESPONSE + message), text


# ---------------------------------------------------------------------------------------------
# Re-verification of a retrieved room

def retrieve(pb, data_room, high_level):
    retrieved = pb.gcg.RetrieveDataRoomResponse()
    if data_room is not None:
        retrieved.data_room.CopyFrom(data_room)
    if high_level is not None:
        retrieved.high_level_representation = high_level
    return _vob_py.decompile_lookalike_media_response_serialized(
        json.dumps({"retrieveDataRoom": {"dataRoomIdHex": "00"}}), response_bytes(pb, retrieveDataRoomResponse=retrieved))


@pytest.mark.parametrize("version", [1, 2, 3])
def test_retrieved_room_verifies(pb, version):
    room = room_with(pb, ["ENABLE_DEBUG_MODE", "ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET"], version)
    data_room = compile_room(pb, room)
    # Members in another order and an unknown member still verify; the answer is in normal form.
    stored = json.loads(room)
    stored["v3"] = {"extra": [1], **dict(reversed(list(stored["v3"].items())))}
    answer = json.loads(retrieve(pb, data_room, json.dumps(stored).encode()))
    assert answer == {"retrieveDataRoom": {"dataRoom": json.loads(room)}}
    assert retrieve(pb, data_room, room.encode()) == '{"retrieveDataRoom":{"dataRoom":%s}}' % room.replace(" ", "")


def test_tampered_room_fails_verification(pb):
    room = room_with(pb, [])
    for change in ["name", "element", "permission"]:
        data_room = compile_room(pb, room)
        if change == "name":
            data_room.name = "Other"
        elif change == "element":
            del data_room.initial_configuration.elements[-1]
        else:
            data_room.initial_configuration.elements[-1].userPermission.permissions.pop()
        text = failure(retrieve, pb, data_room, room.encode())
        head = RESPONSE + "The recompiled Media DCR representation did not reproduce, verification failed\nGot:\n"
        assert text.startswith(head)
        got, recompiled = text[len(head):].split("\nRecompiled:\n")
        assert got != recompiled and "DataRoom" in got and "DataRoom" in recompiled
    # A stored room that does not read, one that does not compile, and missing parts.
    data_room = compile_room(pb, room)
    assert failure(retrieve, pb, data_room, None) == (
        RESPONSE + "High-level representation not set in DCR, cannot interpret as Media DCR")
    assert failure(retrieve, pb, None, room.encode()) == RESPONSE + "data_room not set"
    assert failure(retrieve, pb, data_room, b"{").startswith(RESPONSE + "EOF while parsing")
    unknown = json.loads(room)
    unknown["v3"]["compute"] = {"v7": {}}
    assert failure(retrieve, pb, data_room, json.dumps(unknown).encode()) == RESPONSE + UNKNOWN
    # A room of another version compiles to another graph.
    assert failure(retrieve, pb, data_room, create(pb, 0).encode()).startswith(
        RESPONSE + "The recompiled Media DCR representation did not reproduce, verification failed\nGot:\n")
