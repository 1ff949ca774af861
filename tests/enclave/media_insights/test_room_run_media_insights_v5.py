"""A version 5 media-insights room created and compiled by the module and run node by node as the
platform runs it: the advertiser's audiences through their validation, the publisher's matching,
segments, demographics and (empty) embeddings through ingestion, then the relevant users, the overlap
and the insights, each container node with exactly the mounts, scripts, package archive and
configuration document that the compiler placed into the room.

The room hides absolute values from insights: the scripts only see that switch through the
configuration document the compiler writes, so the hidden sizes prove the two agree on it."""

import base64
import json

import pyarrow.parquet as pq

import _vob_py
import mi_data as data

from support.room_runner import RoomRunner

DRIVER, PYTHON = "attestation_specification-driver", "attestation_specification-python"


def enclave_spec(spec_id, protocol):
    # An empty attestation specification, length-delimited.
    return {"id": spec_id, "attestationProtoBase64": base64.b64encode(b"\x00").decode(), "workerProtocol": protocol}


def compile_room() -> bytes:
    request = {
        "id": "mi-room", "name": "Media insights", "mainPublisherEmail": "pub@x", "mainAdvertiserEmail": "adv@x",
        "publisherEmails": ["pub@x"], "advertiserEmails": ["adv@x"], "observerEmails": [], "agencyEmails": [],
        "enableDebugMode": False, "enableInsights": True, "enableLookalike": False, "enableRetargeting": False,
        "enableDataPartner": False, "hideAbsoluteValuesFromInsights": True, "enableExclusionTargeting": False,
        "authenticationRootCertificatePem": "PEM", "driverEnclaveSpecification": enclave_spec("driver", 1),
        "pythonEnclaveSpecification": enclave_spec("python", 2), "matchingIdFormat": "STRING",
    }
    stored = _vob_py.create_media_insights_dcr_serialized(json.dumps({"v5": request}))
    return _vob_py.compile_media_insights_dcr_serialized(stored)


def test_uploads_flow_through_ingestion_into_overlap_and_insights(tmp_path):
    # The platform gives every task the hash its noise is seeded from; one thread per process on a
    # shared machine.
    runner = RoomRunner(compile_room(), tmp_path, static_content=(DRIVER,), container=(PYTHON,),
                        task_env={"RESULT_HASH_HASH": data.SEED_HEX, "OMP_NUM_THREADS": "1"})
    run = runner.run(["overlap_basic", "compute_insights"], uploads={
        "audiences": data.AUDIENCES, "matching": data.MATCHING, "segments": data.SEGMENTS,
        "demographics": data.DEMOGRAPHICS, "embeddings": b"",
    }, timeout=900)

    # Every node ran once, dependencies first; the audiences passed their validation check.
    ran = list(run.nodes)
    assert len(ran) == len(set(ran))
    assert ran.index("audiences_validation_check") < ran.index("ingest_audiences") < ran.index("ingest_matching")
    assert ran.index("ingest_matching") < ran.index("overlap_basic") < ran.index("compute_insights")
    assert {run.nodes[i].kind for i in ("ingest_audiences", "overlap_basic", "compute_insights")} == {"container"}

    # Ingestion: the validated audiences (one repeated row dropped) and the matching ids.
    audiences = pq.read_table(run.output("ingest_audiences") / "audiences.parquet")
    assert audiences.num_rows == len(data.AUDIENCE_ROWS) - 1
    assert pq.read_table(run.output("ingest_matching") / "matching.parquet").num_rows == data.USERS + 1
    users = pq.read_table(run.output("compute_relevant_users") / "relevant_users.parquet").to_pylist()
    assert sorted(row["user_id"] for row in users) == [data.user(i) for i in range(data.USERS)]

    # Overlap: "A" is the 200 sports users, "B" 99 and "a" one user; the counts carry the noise seeded
    # from the task's hash, and overlaps below 150 are reported as 0.
    overlap = run.output("overlap_basic")
    pairs = pq.read_table(overlap / "overlap.parquet").to_pylist()
    assert len(pairs) == 200 + 99 + 1
    assert {"user_id": "u000", "audience_type": "A", "matching_id": "m000"} in pairs
    statistics = [tuple(row.values()) for row in pq.read_table(overlap / "overlap_statistics.parquet").to_pylist()]
    assert statistics == data.expected_statistics()
    assert [row[2] > 0 for row in statistics] == [True, False, False]
    # Absolute values are hidden, as the room's configuration asks.
    assert json.loads((overlap / "overlap.json").read_text()) == {
        "overlap_statistics": [{"audience_type": "A"}, {"audience_type": "B"}, {"audience_type": "a"}]}

    # Insights, without absolute values: "A" holds exactly the sports users, so its one interest row
    # is "sports" with all of the overlap (up to the noise) and about half of the population.
    document = json.loads((run.output("compute_insights") / "segments.json").read_text())
    assert list(document) == ["audiences"]
    assert [audience["audience_type"] for audience in document["audiences"]] == ["A", "B", "a"]
    interest = document["audiences"][0]["aggregations"][0]
    assert interest["aggregation"] == [{"column": "interest", "possible_values": ["news", "sports"]}]
    assert interest["columns"] == ["interest", "affinity_ratio", "share_in_overlap", "share_in_addressable_audience"]
    (row,) = interest["rows"]
    assert row[0] == "sports" and 0.7 < row[2] < 1.3 and 0.3 < row[3] < 0.7
    groupings = [[entry["column"] for entry in aggregation["aggregation"]]
                 for aggregation in document["audiences"][0]["aggregations"]]
    assert groupings == [["interest"], ["age"], ["gender"], ["interest", "age"], ["interest", "gender"],
                         ["age", "gender"]]
    # 99 and 1 matched users are below the minimum overlap of 150: empty aggregations.
    for audience in document["audiences"][1:]:
        assert [aggregation["rows"] for aggregation in audience["aggregations"]] == [[]] * 6
