"""A lookalike-media room of version 2 created and compiled by the module and run node by node as
the platform runs it, on its main road: the advertiser's audiences through their validation, the
publisher's datasets through ingestion, the overlap and its insights, the scoring, the activated
audiences, the publisher's download of a published one and the audience sizes, each container
node with exactly the mounts, scripts and package archive that the compiler placed into the room."""

import base64
import json

import _vob_py
from lmo_room import REPO, read_json, world

from support.room_runner import RoomRunner

DRIVER, PYTHON = "attestation_specification-driver", "attestation_specification-python"
STANDINS = REPO / "tests" / "enclave" / "lookalike_media" / "standins"


def enclave_spec(spec_id, protocol):
    # An empty attestation specification, length-delimited.
    return {"id": spec_id, "attestationProtoBase64": base64.b64encode(b"\x00").decode(), "workerProtocol": protocol}


def compile_room() -> bytes:
    record = {
        "id": "lm-room", "name": "Lookalike", "mainPublisherEmail": "pub@x", "mainAdvertiserEmail": "adv@x",
        "publisherEmails": ["pub@x"], "advertiserEmails": ["adv@x"], "observerEmails": [], "agencyEmails": [],
        "enableDownloadByPublisher": True, "enableDownloadByAdvertiser": False, "enableDownloadByAgency": False,
        "enableOverlapInsights": True, "enableAuditLogRetrieval": False, "enableDevComputations": False,
        "authenticationRootCertificatePem": "PEM", "driverEnclaveSpecification": enclave_spec("driver", 1),
        "pythonEnclaveSpecification": enclave_spec("python", 2), "matchingIdFormat": "STRING",
    }
    stored = _vob_py.create_lookalike_media_data_room_serialized(json.dumps({"v2": record}))
    return _vob_py.compile_lookalike_media_data_room_serialized(stored)


def test_main_road(tmp_path, namespaces):
    runner = RoomRunner(compile_room(), tmp_path, static_content=(DRIVER,), container=(PYTHON,),
                        site=(STANDINS / "kelvarion_util",), task_env={"OMP_NUM_THREADS": "1"})
    requested = tmp_path / "requested_audience.json"
    requested.write_text(json.dumps({"audienceType": "A", "reach": 10}))
    run = runner.run(["consentless_overlap_insights", "get_lookalike_audience", "compute_audience_sizes"], uploads={
        "audiences": world.audiences_csv(), "matching": world.matching_csv(), "segments": world.segments_csv(),
        "demographics": world.demographics_csv(), "embeddings": b"",
        "activated_audiences.json": json.dumps(world.ACTIVATED),
    }, supplied={"requested_audience.json": requested}, timeout=900)

    ran = list(run.nodes)
    assert ran.index("audiences_validation_check") < ran.index("ingest_audiences") < ran.index("ingest_matching")
    assert ran.index("overlap_basic") < ran.index("score_users") < ran.index("create_activated_audiences")
    assert read_json(run.output("ingest_audiences") / "report.json") == {
        "audiences": {"num_ingested_rows": 310, "num_deduplicated_rows": 2}}
    assert read_json(run.output("consentless_overlap_insights") / "overlap.json") == {"overlap_statistics": [
        {"audience_type": "A", "advertiser_size": 300, "overlap_size": 200},
        {"audience_type": world.B, "advertiser_size": 100, "overlap_size": 0}]}
    scored = [line.split(",")[0] for line in
              (run.output("score_users") / "scored-users_audience-1.csv").read_text().splitlines()]
    assert (run.output("get_lookalike_audience") / "audience_users.csv").read_text().splitlines() == scored[:105]
    sizes = read_json(run.output("compute_audience_sizes") / "audience_sizes.json")["audience_sizes"]
    assert [entry["reach"] for entry in sizes] == list(range(1, 31))
