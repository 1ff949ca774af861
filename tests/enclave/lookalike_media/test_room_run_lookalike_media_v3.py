"""A lookalike-media room of compute version 3 created and compiled by the module and run node by
node as the platform runs it: the advertiser's audiences through their validation, the publisher's
matching, segments, demographics and (empty) embeddings through ingestion, then the relevant users,
the overlap and the overlap insights, each container node with exactly the mounts, scripts, package
archive and configuration document that the compiler placed into the room.

The room asks for debug mode: the containers keep their logs only because the compiler set the
log switches from the room's features."""

import base64
import json
import sqlite3

import _vob_py
import world
from lm_enclave import STANDINS, read_json

from support.room_runner import RoomRunner

DRIVER, PYTHON = "attestation_specification-driver", "attestation_specification-python"
HASH = "0123456789abcdef" * 4


def enclave_spec(spec_id, protocol):
    # An empty attestation specification, length-delimited.
    return {"id": spec_id, "attestationProtoBase64": base64.b64encode(b"\x00").decode(), "workerProtocol": protocol}


def compile_room() -> bytes:
    request = {
        "id": "lm-room", "name": "Lookalike", "mainPublisherEmail": "pub@x", "mainAdvertiserEmail": "adv@x",
        "publisherEmails": ["pub@x"], "advertiserEmails": ["adv@x"], "observerEmails": [], "agencyEmails": [],
        "enableAuditLogRetrieval": False, "enableDevComputations": False, "enableDebugMode": True,
        "authenticationRootCertificatePem": "PEM", "driverEnclaveSpecification": enclave_spec("driver", 1),
        "pythonEnclaveSpecification": enclave_spec("python", 2), "matchingIdFormat": "STRING",
    }
    stored = _vob_py.create_lookalike_media_data_room_serialized(json.dumps({"v3": {"v3": request}}))
    assert "ENABLE_DEBUG_MODE" in _vob_py.get_lookalike_media_data_room_features_serialized(stored)
    return _vob_py.compile_lookalike_media_data_room_serialized(stored)


def query(path, statement):
    connection = sqlite3.connect(path)
    try:
        return connection.execute(statement).fetchall()
    finally:
        connection.close()


def test_uploads_flow_through_ingestion_into_overlap_and_insights(tmp_path, namespaces):
    # The platform gives every task the hash its noise is seeded from; one thread per process on a
    # shared machine.
    runner = RoomRunner(compile_room(), tmp_path, static_content=(DRIVER,), container=(PYTHON,),
                        site=(STANDINS / "kelvarion_util",),
                        task_env={"RESULT_HASH_HASH": HASH, "OMP_NUM_THREADS": "1"})
    run = runner.run(["overlap_basic", "consentless_overlap_insights"], uploads={
        "audiences": world.audiences_csv(), "matching": world.matching_csv(), "segments": world.segments_csv(),
        "demographics": world.demographics_csv(), "embeddings": b"",
    }, timeout=900)

    # Every node ran once, dependencies first; the audiences passed their validation check.
    ran = list(run.nodes)
    assert len(ran) == len(set(ran))
    assert ran.index("audiences_validation_check") < ran.index("ingest_audiences") < ran.index("ingest_matching")
    assert ran.index("ingest_matching") < ran.index("overlap_basic") < ran.index("consentless_overlap_insights")
    assert {run.nodes[i].kind for i in ("ingest_audiences", "overlap_basic", "consentless_overlap_insights")} == {
        "container"}

    # Ingestion: the validated audiences (the two repeated lines dropped) and the matching ids.
    audiences = run.output("ingest_audiences")
    assert read_json(audiences / "report.json") == {"audiences": {"num_ingested_rows": 310, "num_deduplicated_rows": 2}}
    assert query(audiences / "audiences.db", "SELECT rowid, audience_type FROM audience_type_map") == [
        (1, "A"), (2, world.B)]
    assert query(run.output("ingest_matching") / "matching.db", "SELECT COUNT(*) FROM publisher") == [
        (world.MATCHABLE,)]
    assert not list(run.output("ingest_embeddings").glob("*.db"))
    relevant = run.output("compute_relevant_users") / "relevant_users.db"
    assert query(relevant, "SELECT COUNT(*) FROM relevant_publisher_user_ids") == [(world.USERS,)]

    # Overlap: "A" holds the 200 matchable sports users, B 50 users.
    overlap = run.output("overlap_basic") / "overlap.db"
    assert query(overlap, "SELECT audience_type, COUNT(*) FROM merged GROUP BY audience_type") == [(1, 200), (2, 50)]

    # The version 3 insights: noisy counts near the exact ones, with the publisher's total; B's 50
    # matched users stay below the minimum overlap of 150 whatever the noise.
    insights = run.output("consentless_overlap_insights")
    statistics = read_json(insights / "overlap.json")
    assert list(statistics) == ["overlap_statistics", "total_publisher"]
    assert abs(statistics["total_publisher"] - world.USERS) < 100
    a, b = statistics["overlap_statistics"]
    assert a["audience_type"] == "A" and abs(a["advertiser_size"] - 250) < 100 and abs(a["overlap_size"] - 200) < 100
    assert b["audience_type"] == world.B and b["overlap_size"] == 0

    # Debug mode: each container kept its log, as the room's features asked.
    for node in ("ingest_audiences", "overlap_basic", "consentless_overlap_insights"):
        assert (run.output(node) / "container.log").exists(), node
