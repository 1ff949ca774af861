"""The version 7 node scripts run as the room's containers run them, in a throwaway root: the data
preparation (in the session's room), the listings, the overlap statistics, the estimates, the
run-create copy, the reach table and the report, and the scripts' own refusals."""

import json

import pytest

import ab_world as world
from ab_enclave import read_json


def last_line(run):
    return run.log.strip().splitlines()[-1]


def test_data_preparation_outputs(room7):
    relevant = room7.outputs["compute_relevant_users"]
    assert (relevant / "relevant_users.parquet").is_dir()
    assert read_json(relevant / "relevant_users.dataset-metadata.json")["num_rows"] == 300
    assert (relevant / "timer_report.csv").read_text().startswith("scope,start_ts,end_ts,total_seconds,nr,error,tags\n")
    overlap = read_json(room7.outputs["compute_overlap"] / "overlap.metadata.json")["audiences"]
    assert list(overlap) == ["A", "B", "C b"] and overlap["A"]["overlap_count"] == 150
    # no embeddings uploaded: the ingestion succeeds with an empty output
    assert list(room7.outputs["ingest_embeddings"].iterdir()) == []


def test_overlap_statistics_script(room7):
    out = room7.run_ok("compute_overlap_statistics")
    assert (out / "overlap.json").read_text() == json.dumps({"overlap_statistics": [
        {"audience_type": "A", "overlap_size": 200, "advertiser_size": 200}]})


def test_listings(room7):
    room7.forget("audiences.json")
    assert read_json(room7.run_ok("get_audiences_for_publisher") / "audiences.json") == {
        "version": "v1", "advertiser_manifest_hash": None, "segments_manifest_hash": None,
        "embeddings_manifest_hash": None, "demographics_manifest_hash": None, "audiences": []}
    room7.upload("audiences.json", "")
    defaults = (room7.run_ok("get_audiences_for_advertiser") / "audiences.json").read_text()
    assert json.loads(defaults) == {
        "version": "v1", "advertiser_manifest_hash": None, "segments_manifest_hash": None,
        "embeddings_manifest_hash": None, "demographics_manifest_hash": None, "matching_manifest_hash": None,
        "audiences": [{"id": f"overlap-{kind}", "kind": "advertiser", "audience_type": kind,
                       "mutable": {"name": f"All publisher users in {kind}", "status": "ready"}, "audience_size": size}
                      for kind, size in (("A", 200), ("B", 0), ("C b", 0))]}
    document = {"version": "v1", "extra": "kept", "audiences": [
        world.advertiser("a", "A", status="published"), world.advertiser("b", "B", status="ready"),
        world.advertiser("c", "C b", status="published_as_intermediate")]}
    room7.upload("audiences.json", json.dumps(document))
    assert read_json(room7.run_ok("get_audiences_for_advertiser") / "audiences.json") == document
    published = read_json(room7.run_ok("get_audiences_for_publisher") / "audiences.json")
    assert published == {**document, "audiences": [document["audiences"][0], document["audiences"][2]]}


def test_estimates_and_run_create(room7, tmp_path):
    created = tmp_path / "created"
    created.mkdir()
    (created / "users.metadata.json").write_text('{"size": 250}')
    room7.outputs["create_audience_user_list"] = created
    room7.upload("generate_audience.json", world.payload("a", world.advertiser("a", "A")))
    room7.upload("audiences.json", world.audiences_document(world.advertiser("a", "A", status="published")))
    for node in ("estimate_audience_size_for_advertiser", "estimate_audience_size_for_publisher"):
        assert (room7.run_ok(node) / "audience_size.json").read_text() == '{"audience_size": 200}'
    room7.upload("audiences.json", world.audiences_document(world.advertiser("a", "A", status="ready")))
    run = room7.run("estimate_audience_size_for_publisher")
    assert run.status == 1 and last_line(run) == "Error: Requested audience 'a' does not match any existing audiences."
    out = room7.run_ok("run_create_audience_user_list")
    assert sorted(path.name for path in out.iterdir()) == ["create_audience_user_list", "run.py"]
    assert (out / "create_audience_user_list" / "users.metadata.json").read_text() == '{"size": 250}'


def test_reach_table_and_report_scripts(room7, tmp_path):
    scored = tmp_path / "score_users"
    scored.mkdir()
    (scored / "scored_users.json").write_text(json.dumps({"scored_users": [{"model_name": "XGB", "results": {
        "path": "x", "model_name": "XGB", "num_users": 40, "publisher_population_size": 100, "seed_audience_size": 150,
        "model_quality": None, "num_audience_users_in_overlap": 10}}]}))
    room7.outputs["score_users"] = scored
    statistics = read_json(room7.run_ok("get_lookalike_audience_statistics_id") / "lookalike_audience.json")
    assert len(statistics["filtered_audiences"]) == 30 and statistics["quality"] is None
    evaluation = tmp_path / "evaluation"
    evaluation.mkdir()
    (evaluation / "model_quality.json").write_text(json.dumps({"model_quality_by_audience_type": {"A": {"KNN": {
        "pre_merge": {}, "post_merge": {"roc_curve": {"data": {
            "fpr": [0.0, 0.12345, 1.0], "tpr": [0.0, 0.98765, 1.0], "auc": 0.93333, "reach": [0, 0.5, 1],
            "test_set_size": 30, "test_set_positive_examples_size": 12}}}}}}}))
    room7.outputs["score_users_for_model_evaluation"] = evaluation
    report = read_json(room7.run_ok("retrieve_model_quality_report") / "model_quality.json")
    assert report == {"version": "v0", "models": [{"name": "KNN", "instances": [{"seed": {"audience_type": "A"}, "quality": {
        "test_set_size": 30, "test_set_positive_examples_size": 12,
        "roc_curve": {"fpr": [0.0, 0.123, 1.0], "tpr": [0.0, 0.988, 1.0], "auc": 0.933}}}]}]}


@pytest.mark.parametrize("node, config, payload, message", [
    ("create_audience_user_list", (), world.payload("r", world.rulebased("r", "ALL_PUBLISHER_USERS")),
     "Target audience is rule-based, but rule-based audiences are not allowed in this DCR"),
    ("get_audience_user_list_for_publisher", (), world.payload("a", world.advertiser("a", "A")),
     "Target audience is of type advertiser, but remarketing is not allowed in this DCR"),
    ("compute_insights", ("ENABLE_INSIGHTS",), None, "Computation of data insights requires segments information"),
])
def test_script_refusals(tmp_path, namespaces, node, config, payload, message):
    from ab_enclave import AbRoom, room_config

    room = AbRoom(tmp_path, 7, room_config(config))
    if payload is not None:
        room.upload("generate_audience.json", payload)
    run = room.run(node)
    assert run.status == 1 and last_line(run) == f"Error: {message}"
    assert list(room.outputs[node].iterdir()) == []


def test_missing_config(tmp_path, namespaces):
    from ab_enclave import AbRoom, room_config

    room = AbRoom(tmp_path, 7, room_config())
    room.forget("config.json")
    run = room.run("compute_overlap_statistics")
    assert last_line(run) == "Error: Cannot load config from path '/input/config.json' as it does not exist"
