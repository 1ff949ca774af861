"""A version 7 RA-vazev room created and compiled by the module and run node by node as the platform
runs it: the advertiser's audiences and the publisher's matching, segments and demographics through
their validation, the (empty) embeddings through ingestion, then the data preparation, the overlap
statistics, the data attributes and the insights, each container node with exactly the mounts,
scripts, package archive, Python environment and room settings that the compiler placed into the
room.

The room hides absolute audience sizes: the scripts see that switch only through the "config.json"
that the compiler writes, so the hidden sizes prove that the two agree on it."""

import base64
import json

import pyarrow.parquet as pq

import _vob_py
import ab_world as world
from ab_enclave import STANDINS

from support.room_runner import RoomRunner
from support.standins import build_wheel

DRIVER, PYTHON = "attestation_specification-driver", "attestation_specification-python"


def enclave_spec(spec_id, protocol):
    # An empty attestation specification, length-delimited.
    return {"id": spec_id, "attestationProtoBase64": base64.b64encode(b"\x00").decode(), "workerProtocol": protocol}


def room_request(**switches) -> dict:
    """The creation request of a room with one publisher and one advertiser; the switches not given
    are off."""
    return {
        "id": "ab-room", "name": "Audiences", "mainPublisherEmail": "pub@x", "mainAdvertiserEmail": "adv@x",
        "publisherEmails": ["pub@x"], "advertiserEmails": ["adv@x"], "observerEmails": [], "agencyEmails": [],
        **{name: switches.get(name, False) for name in (
            "enableDebugMode", "enableInsights", "enableLookalikeAudiences", "enableRemarketing", "enableDataPartner",
            "enableHideAbsoluteValuesFromInsights", "enableRuleBasedAudiences")},
        "authenticationRootCertificatePem": "PEM",
        "driverEnclaveSpecification": enclave_spec("driver", 1),
        "pythonEnclaveSpecification": enclave_spec("python", 2), "matchingIdFormat": "STRING",
    }


def compile_room() -> bytes:
    request = room_request(enableInsights=True, enableHideAbsoluteValuesFromInsights=True)
    stored = _vob_py.create_ab_media_dcr_serialized(json.dumps({"v7": request}))
    return _vob_py.compile_ab_media_dcr_serialized(stored)


def test_uploads_flow_through_validation_into_overlap_attributes_and_insights(tmp_path):
    # The room's Python environment pins the Howso Engine, which the main road never imports: an
    # empty stand-in of that version lets pip build the environment from the worker's wheels.
    howso = tmp_path / "howso-source"
    howso.mkdir()
    (howso / "__init__.py").write_text("")
    (tmp_path / "wheels").mkdir()
    build_wheel(howso, "howso_engine", "30.0.8", tmp_path / "wheels")

    # One thread per process and a 2 GiB Spark heap on a shared machine.
    runner = RoomRunner(compile_room(), tmp_path, static_content=(DRIVER,), container=(PYTHON,),
                        image=(STANDINS / "kelvarion_util",),
                        task_env={"OMP_NUM_THREADS": "1", "SPARK_LOCAL_IP": "127.0.0.1",
                                  "SPARK_MEMORY": str(2 * 1024**3)})
    run = runner.run(["compute_overlap_statistics", "get_data_attributes", "compute_insights"], uploads={
        "audiences": world.csv_bytes(world.audiences()), "matching": world.csv_bytes(world.matching()),
        "segments": world.csv_bytes(world.segments()), "demographics": world.csv_bytes(world.demographics()),
        "embeddings": b"",
    }, timeout=900)

    assert run.failed is None, f"{run.failed.id} failed:\n{run.failed.log}"
    # Every node ran once, dependencies first, in the room's Python environment.
    ran = list(run.nodes)
    assert len(ran) == len(set(ran))
    assert ran.index("qj_media_dcr_python_env_create") < ran.index("ingest_embeddings")
    assert ran.index("audiences_validation") < ran.index("compute_overlap") < ran.index("compute_insights")
    assert ran.index("matching_validation") < ran.index("compute_relevant_users")
    assert {run.nodes[i].kind for i in ("compute_overlap", "compute_insights", "ingest_embeddings")} == {"container"}

    # No embeddings: the ingestion writes nothing and the relevant users are the segments' users.
    assert not any(run.output("ingest_embeddings").iterdir())
    relevant = pq.read_table(run.output("compute_relevant_users") / "relevant_users.parquet").to_pylist()
    assert sorted(row["user_id"] for row in relevant) == world.USERS
    assert {row["scope"] for row in relevant} == {"NO_SCOPE"}

    # Overlap: "A" matches 150 publisher users, "B" 50, "C b" 2; only "A" rounds above 0, and its
    # sizes are hidden as the room asks.
    counts = json.loads((run.output("compute_overlap") / "overlap.metadata.json").read_text())["audiences"]
    assert {t: (c["advertiser_count"], c["overlap_count"]) for t, c in counts.items()} == {
        "A": (150, 150), "B": (60, 50), "C b": (2, 2)}
    assert json.loads((run.output("compute_overlap_statistics") / "overlap.json").read_text()) == {
        "overlap_statistics": [{"audience_type": "A", "overlap_size": None, "advertiser_size": None}]}

    attributes = json.loads((run.output("get_data_attributes") / "attributes.json").read_text())["attributes"]
    assert list(attributes) == ["age", "gender", "segments"]
    assert attributes["segments"]["values"] == ["news", "sport"]
    assert [a["value_type"] for a in attributes.values()] == ["NUMERIC_RANGE", "CATEGORICAL", "CATEGORICAL"]

    insights = json.loads((run.output("compute_insights") / "segments.json").read_text())
    assert "total_publisher" not in insights
    assert [audience["audience_type"] for audience in insights["audiences"]] == ["A", "B", "C b"]
    interest = insights["audiences"][0]["aggregations"][0]
    assert interest["aggregation"] == [{"column": "interest", "possible_values": ["news", "sport"]}]
    assert interest["columns"] == ["interest", "affinity_ratio", "share_in_overlap", "share_in_matchable_audience"]
    # "A" holds exactly the sport users: its one interest row is "sport", over-represented.
    (row,) = interest["rows"]
    assert row[0] == "sport" and row[1] > 1
