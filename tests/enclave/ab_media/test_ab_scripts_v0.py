"""The scripts of versions 0 and 1 run as the room's containers run them, in a throwaway root: the
parties' uploads ingested (an empty embeddings upload leaves nothing), the overlap and its
statistics, an advertiser audience's user list created and handed out, the create node's refusal of
a rule-based audience, and version 1's refusal of an advertiser audience without remarketing."""

import json

import pandas as pd

import ab_world as world
from ab_enclave import AbRoom, read_json, room_config


def last_line(run):
    return run.log.strip().splitlines()[-1]


def test_uploads_to_an_advertiser_audience(tmp_path, namespaces):
    room = AbRoom(tmp_path / "v0", 0, room_config(("ENABLE_INSIGHTS",)))
    uploads = {"matching": world.csv_bytes(world.matching()), "segments": world.csv_bytes(world.segments()),
               "demographics": world.csv_bytes(world.demographics()), "embeddings": b""}
    for leaf, data in uploads.items():
        room.upload(leaf, data)
    room.validated("audiences", world.audiences())

    assert list(room.run_ok("ingest_embeddings").iterdir()) == []
    for name in ("segments", "demographics", "matching"):
        out = room.run_ok(f"ingest_{name}")
        assert read_json(out / f"{name}.ingest-metadata.json") == {
            "original_file_type": "csv", "orginal_file_size_bytes": len(uploads[name])}
        assert sorted(pd.read_parquet(out / f"{name}.parquet")["user_id"].unique()) == world.USERS
    audiences = room.run_ok("ingest_audiences")
    assert read_json(audiences / "report.json") == {"audiences": {"num_ingested_rows": 212, "num_deduplicated_rows": 0}}

    relevant = pd.read_parquet(room.run_ok("compute_relevant_users") / "relevant_users.parquet")
    assert sorted(relevant["user_id"]) == world.USERS and set(relevant["scope"]) == {"NO_SCOPE"}
    counts = read_json(room.run_ok("compute_overlap") / "overlap.metadata.json")["audiences"]
    assert {kind: (c["advertiser_count"], c["overlap_count"]) for kind, c in counts.items()} == {
        "A": (150, 150), "B": (60, 50), "C b": (2, 2)}
    assert read_json(room.run_ok("compute_overlap_statistics") / "overlap.json") == {"overlap_statistics": [
        {"audience_type": "A", "overlap_size": 200, "advertiser_size": 200}]}

    # This room has no rule-based audiences: refused before any data is read.
    room.upload("generate_audience.json", world.payload("r", world.advertiser("a", "A"), world.rulebased("r", "a")))
    refused = room.run("create_audience_user_list")
    assert refused.status == 1
    assert last_line(refused) == "Error: Target audience is rule-based, but rule-based audiences are not allowed in this DCR"

    room.upload("generate_audience.json", world.payload("a", world.advertiser("a", "A")))
    assert read_json(room.run_ok("create_audience_user_list") / "users.metadata.json") == {"size": 150}
    listed = room.run_ok("get_audience_user_list_for_advertiser") / "audience_users.csv"
    assert sorted(listed.read_text().split()) == sorted(world.SEED_A)

    # Version 1 refuses an advertiser audience in a room without remarketing; version 0 does not.
    room1 = AbRoom(tmp_path / "v1", 1, room_config(("ENABLE_INSIGHTS",)))
    room1.outputs["create_audience_user_list"] = room.outputs["create_audience_user_list"]
    room1.upload("generate_audience.json", world.payload("a", world.advertiser("a", "A")))
    refused = room1.run("get_audience_user_list_for_advertiser")
    assert refused.status == 1 and list(room1.outputs["get_audience_user_list_for_advertiser"].iterdir()) == []
    assert last_line(refused) == "Error: Target audience is of type advertiser, but remarketing is not allowed in this DCR"


def test_scripts_without_spark(tmp_path, namespaces):
    """Listings, size estimates, the reach table, the model-quality report and the run-create copy of
    a room that hides absolute audience sizes."""
    room = AbRoom(tmp_path / "room", 0, room_config(("ENABLE_HIDE_ABSOLUTE_AUDIENCE_SIZES", "ENABLE_REMARKETING")))
    overlap = tmp_path / "compute_overlap"
    overlap.mkdir()
    (overlap / "overlap.metadata.json").write_text(json.dumps({"audiences": {
        kind: {"advertiser_count": count, "overlap_count": count, "advertiser_count_noised": count,
               "advertiser_count_noised_rounded": 0, "overlap_count_noised": count, "overlap_count_noised_rounded": 0}
        for kind, count in (("B", 50), ("A", 150))}}))
    room.outputs["compute_overlap"] = overlap

    room.upload("audiences.json", "")
    assert read_json(room.run_ok("get_audiences_for_advertiser") / "audiences.json")["audiences"] == [
        {"id": f"overlap-{kind}", "kind": "advertiser", "audience_type": kind,
         "mutable": {"name": f"All publisher users in {kind}", "status": "ready"}} for kind in ("A", "B")]
    assert read_json(room.run_ok("get_audiences_for_publisher") / "audiences.json") == {
        "version": "v1", "advertiser_manifest_hash": None, "segments_manifest_hash": None,
        "embeddings_manifest_hash": None, "demographics_manifest_hash": None, "audiences": []}

    created = tmp_path / "created"
    created.mkdir()
    (created / "users.metadata.json").write_text('{"size": 250}')
    room.outputs["create_audience_user_list"] = created
    room.upload("generate_audience.json", world.payload("a", world.advertiser("a", "A")))
    room.upload("audiences.json", world.audiences_document(world.advertiser("a", "A", status="published")))
    sizes = {node: read_json(room.run_ok(node) / "audience_size.json")
             for node in ("estimate_audience_size_for_advertiser", "estimate_audience_size_for_publisher")}
    # absolute sizes are hidden from the advertiser side only
    assert sizes == {"estimate_audience_size_for_advertiser": {"audience_size": None},
                     "estimate_audience_size_for_publisher": {"audience_size": 200}}
    room.upload("audiences.json", json.dumps({"version": "v10", "audiences": []}))
    run = room.run("estimate_audience_size_for_publisher")
    assert run.status == 1 and last_line(run) == "Error: audiences.json version v10 is newer than this DCR's supported version v1."
    out = room.run_ok("run_create_audience_user_list")
    assert sorted(path.name for path in out.iterdir()) == ["create_audience_user_list", "run.py"]

    scored = tmp_path / "score_users"
    scored.mkdir()
    (scored / "scored_users.json").write_text(json.dumps({"scored_users": [{"model_name": "XGB", "results": {
        "path": "x", "model_name": "XGB", "num_users": 40, "publisher_population_size": 100, "seed_audience_size": 150,
        "model_quality": None, "num_audience_users_in_overlap": 10}}]}))
    room.outputs["score_users"] = scored
    statistics = read_json(room.run_ok("get_lookalike_audience_statistics_id") / "lookalike_audience.json")
    # without a ROC evaluation the quality holds no curve
    assert len(statistics["filtered_audiences"]) == 30 and statistics["quality"] == {"roc_curve": None}
    evaluation = tmp_path / "evaluation"
    evaluation.mkdir()
    (evaluation / "model_quality.json").write_text(json.dumps({"model_quality_by_audience_type": {"A": {"KNN": {
        "pre_merge": {}, "post_merge": {"roc_curve": {"data": {
            "fpr": [0.0, 0.12345, 1.0], "tpr": [0.0, 0.98765, 1.0], "auc": 0.87654, "reach": [0, 0.5, 1],
            "test_set_size": 30, "test_set_positive_examples_size": 12}}}}}}}))
    room.outputs["score_users_for_model_evaluation"] = evaluation
    assert read_json(room.run_ok("retrieve_model_quality_report") / "model_quality.json") == {
        "version": "v0", "models": [{"name": "KNN", "instances": [{"seed": {"audience_type": "A"}, "quality": {
            "test_set_size": 30, "test_set_positive_examples_size": 12,
            "roc_curve": {"fpr": [0.0, 0.123, 1.0], "tpr": [0.0, 0.988, 1.0], "auc": 0.877}}}]}]}
