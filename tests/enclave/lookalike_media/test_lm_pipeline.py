"""The computations of a compute version 1 room run one after the other on the small world of
`world`, each in its own throwaway root, with results worked out by hand."""

import csv
import json
import sqlite3

import world
from lm_enclave import read_json, room_config
from world import ACTIVATED

def query(path, statement, parameters=()):
    connection = sqlite3.connect(path)
    try:
        return connection.execute(statement, parameters).fetchall()
    finally:
        connection.close()


def lines(path):
    return path.read_text().splitlines()


def test_ingested_databases(room):
    audiences = room.output("ingest_audiences")
    assert read_json(audiences / "report.json") == {"audiences": {"num_ingested_rows": 310, "num_deduplicated_rows": 2}}
    assert query(audiences / "audiences.db", "SELECT rowid, audience_type FROM audience_type_map") == [(1, "A"), (2, world.B)]
    assert query(audiences / "audiences.db", "SELECT COUNT(*), MIN(rowid), MAX(rowid) FROM matching_ids") == [(310, 1, 310)]

    matching = room.output("ingest_matching") / "matching.db"
    shared_code = query(audiences / "audiences.db", "SELECT rowid FROM matching_ids WHERE matching_id = 'm0004'")
    assert query(matching, "SELECT rowid FROM matching_ids WHERE matching_id = 'm0004'") == shared_code
    # "m0002" is the publisher's only: its code follows every advertiser code.
    assert query(matching, "SELECT rowid > 310 FROM matching_ids WHERE matching_id = 'm0002'") == [(1,)]
    assert query(matching, "SELECT COUNT(*) FROM publisher") == [(world.MATCHABLE,)]

    segments = room.output("ingest_segments") / "segments.db"
    assert query(segments, "SELECT rowid, segment FROM segment_map ORDER BY rowid") == [
        (-1, "N/A"), (1, "music"), (2, "news"), (3, "sports")]
    assert query(segments, "SELECT COUNT(*) FROM segments") == [(world.USERS + 210,)]

    demographics = room.output("ingest_demographics") / "demographics.db"
    assert query(demographics, "SELECT rowid, age FROM age_map ORDER BY rowid") == [(-1, "N/A"), (0, "18-24"), (1, "25-34")]
    assert query(demographics, "SELECT age, gender FROM demographics WHERE user_id IN ('u0001', 'u0003') "
                               "ORDER BY user_id") == [(-1, 1), (1, 0)]
    for node in ("ingest_audiences", "ingest_matching", "ingest_segments", "ingest_demographics"):
        assert not list(room.output(node).glob("*_raw.db"))
    assert not list(room.output("ingest_embeddings").iterdir())

    relevant = room.output("compute_relevant_users") / "relevant_users.db"
    assert query(relevant, "SELECT COUNT(*) FROM relevant_publisher_user_ids") == [(world.USERS,)]
    assert query(relevant, "SELECT name FROM sqlite_master WHERE type = 'table'") == [("relevant_publisher_user_ids",)]
    overlap = room.output("overlap_basic") / "overlap.db"
    assert query(overlap, "SELECT audience_type, COUNT(*) FROM merged GROUP BY audience_type") == [(1, 200), (2, 50)]
    assert query(overlap, "SELECT rowid, audience_type FROM audience_type_map") == [(1, "A"), (2, world.B)]


def entries(segments_json):
    return {(audience["audience_type"], audience.get("reach"), tuple(entry["columns"][:-5])): entry
            for audience in segments_json["audiences"] for entry in audience["aggregations"]}


def test_overlap_insights_are_rounded_to_buckets(room):
    output = room.output("consentless_overlap_insights")
    # A: 250 advertiser rows -> 300 (halves away from zero), 200 matched; B: 60 -> 100, 50 matched
    # -> 100, below the minimum overlap of 150 -> 0. No publisher total in versions 1 and 2.
    assert read_json(output / "overlap.json") == {"overlap_statistics": [
        {"audience_type": "A", "advertiser_size": 300, "overlap_size": 200},
        {"audience_type": world.B, "advertiser_size": 100, "overlap_size": 0}]}
    assert not (output / "db.db").exists()
    found = entries(read_json(output / "segments.json"))
    assert [key[2] for key in found if key[0] == "A"] == [
        ("interest",), ("age",), ("gender",), ("interest", "age"), ("interest", "gender"), ("age", "gender")]
    # Publisher total 1050 -> 1000 (halves to even). Sports: 263 publisher users -> 300, the 200
    # matched persons -> 200; music has 40 matched persons -> 0 (below 100), news none.
    assert found[("A", None, ("interest",))]["rows"] == [["sports", 3.333, 1.0, 0.3, 300, 200]]
    assert found[("A", None, ("age",))]["rows"] == [["18-24", 2.0, 1.0, 0.5, 500, 200]]
    # Women: 350 publisher users -> 400, 67 matched -> 100; men: 700, 133 matched -> 100.
    assert found[("A", None, ("gender",))]["rows"] == [["f", 1.25, 0.5, 0.4, 400, 100],
                                                       ["m", 0.714, 0.5, 0.7, 700, 100]]
    entry = found[("A", None, ("interest", "gender"))]
    assert entry["aggregation"] == [{"column": "interest", "possible_values": ["N/A", "music", "news", "sports"]},
                                    {"column": "gender", "possible_values": ["N/A", "f", "m"]}]
    assert entry["columns"] == ["interest", "gender", "affinity_ratio", "share_in_overlap",
                                "share_in_addressable_audience", "addressable_audience_size", "count_users_overlap"]
    assert len(entry["id"]) == 64 and int(entry["id"], 16) >= 0
    assert len({entry["id"] for entry in found.values()}) == len(found)
    # B's 50 matched persons are below 150: its entries are there, without rows.
    assert all(entry["rows"] == [] and entry["audience_type"] == world.B for key, entry in found.items() if key[0] == world.B)


def test_overlap_insights_agree_with_the_reference_computation(room, package, tmp_path):
    for name, content in (("audiences.csv", world.audiences_csv()), ("matching.csv", world.matching_csv()),
                          ("segments.csv", world.segments_csv()), ("demographics.csv", world.demographics_csv())):
        (tmp_path / name).write_text(content)
    reference = package.insights_pandas.compute_data_insights(
        tmp_path / "audiences.csv", tmp_path / "segments.csv", matching_csv=tmp_path / "matching.csv",
        demographics_csv=tmp_path / "demographics.csv", round_counts_to=100, round_floats_to=3,
        min_postmatch_postround_segment_size=100, min_overlap_size_in_statistics=150)
    output = room.output("consentless_overlap_insights")
    assert read_json(output / "overlap.json")["overlap_statistics"] == reference["overlap_statistics"]
    found = entries(read_json(output / "segments.json"))
    for audience, by_aggregation in reference["rows"].items():
        for aggregation, rows in by_aggregation.items():
            assert found[(audience, None, aggregation)]["rows"] == rows, (audience, aggregation)


def test_training_data(room):
    output = room.output("prepare_training_data")
    scopes = read_json(output / "scopes.json")
    columns = ["user_id", "matchable", "at_1", "at_2", "s_0", "s_1", "s_2", "age_0", "age_1", "gender_0", "gender_1"]
    assert scopes == {
        "total_num_users_across_scopes": world.USERS,
        "scopes": {"NO_SCOPE": {"file": "training_data_scope_0.csv", "columns": columns,
                                "audience_type_columns": {"A": "at_1", world.B: "at_2"}}},
        "audience_type_columns": [{"full_name": "A", "one_hot_column": "at_1", "number": 1},
                                  {"full_name": world.B, "one_hot_column": "at_2", "number": 2}],
    }
    rows = {line.split(",")[0]: line for line in lines(output / "training_data_scope_0.csv")}
    assert len(rows) == world.USERS
    # music, news, sports; 18-24, 25-34; f, m
    assert rows["u0000"] == "u0000,1,1,0,1,0,1,1,0,1,0"
    assert rows["u0001"] == "u0001,1,0,1,0,1,0,0,0,0,1"
    assert rows["u1048"] == "u1048,0,0,0,0,0,1,1,0,0,1"
    assert not (output / "db.db").exists()


def scored_users(room):
    output = room.output("score_users")
    return read_json(output / "scored_users.json")["scored_users"], output


def test_scoring(room):
    scored, output = scored_users(room)
    assert [entry["audience_type"] for entry in scored] == ["A"]  # B has 50 seed users only
    entry = scored[0]
    assert {key: entry[key] for key in ("path", "model_name", "num_users", "publisher_population_size")} == {
        "path": "scored-users_audience-1.csv", "model_name": "XGB", "num_users": 315, "publisher_population_size": 1050}
    rows = [line.split(",") for line in lines(output / entry["path"])]
    assert len(rows) == 315  # 0.3 of 1050
    scores = [float(score) for _, score in rows]
    assert scores == sorted(scores, reverse=True)
    # The seed is exactly the matchable sports users: every sports user comes first.
    assert {user for user, _ in rows[:len(world.SPORTS_USERS)]} == world.SPORTS_USERS
    assert f"Not enough matched users in audience type: '{world.B}' within scope: 'NO_SCOPE'" \
           " This scope will not be used to train lookalike users for this audience_type " in room.logs["score_users"]
    assert f"Did not score scope: 'NO_SCOPE' in audience type: '{world.B}'." in room.logs["score_users"]

    quality = entry["model_quality"]
    assert list(quality["pre_merge"]) == ["roc_curve", "jaccard"]  # no embeddings: no distance
    assert [result["scope"] for result in quality["pre_merge"]["roc_curve"]] == ["NO_SCOPE"]
    assert quality["pre_merge"]["roc_curve"][0]["data"]["auc"] > 0.9
    assert list(quality["post_merge"]) == ["roc_curve", "jaccard"]
    assert len(quality["post_merge"]["jaccard"]["data"]["scores"]) == 101


def test_activated_audiences(room):
    output = room.output("create_activated_audiences")
    assert read_json(output / "activated_audience_users.json") == {"activated_audiences": [
        {"audience_type": "A", "reach": 10, "num_users": 105, "users_file": "users_0.csv"},
        {"audience_type": "A", "reach": 50, "num_users": 315, "users_file": "users_2.csv"},
        {"audience_type": "A", "reach": 29, "num_users": 304, "users_file": "users_3.csv"}]}
    assert not (output / "users_1.csv").exists()  # the same audience and reach again
    scored = [line.split(",")[0] for line in lines(room.output("score_users") / "scored-users_audience-1.csv")]
    for name, size in (("users_0.csv", 105), ("users_2.csv", 315), ("users_3.csv", 304)):
        assert lines(output / name) == scored[:size]
    assert "Trying to select 525 users while only 315 exist, will select all 315 users." in room.logs[
        "create_activated_audiences"]
    assert lines(room.output("get_lookalike_audience") / "audience_users.csv") == scored[:105]


def test_modelled_audience_insights(room, package, tmp_path):
    output = room.output("modelled_audience_insights")
    created = room.output("create_activated_audiences")
    statistics = read_json(output / "overlap.json")["overlap_statistics"]
    # 105 users -> 100, below 150 -> overlap 0; 304 and 315 users -> 300.
    assert statistics == [{"audience_type": "A@@10", "advertiser_size": 100, "overlap_size": 0},
                          {"audience_type": "A@@29", "advertiser_size": 300, "overlap_size": 300},
                          {"audience_type": "A@@50", "advertiser_size": 300, "overlap_size": 300}]
    segments = read_json(output / "segments.json")
    assert [(audience["audience_type"], audience["reach"]) for audience in segments["audiences"]] == [
        ("A", 10.0), ("A", 29.0), ("A", 50.0)]
    found = entries(segments)
    assert found[("A", 29.0, ("interest",))]["rows"][-1] == ["sports", 3.333, 1.0, 0.3, 300, 300]

    audiences = "".join(f"{user},A@@{reach}\n" for name, reach in (("users_0.csv", 10), ("users_3.csv", 29),
                                                                   ("users_2.csv", 50))
                        for user in lines(created / name))
    (tmp_path / "audiences.csv").write_text(audiences)
    (tmp_path / "segments.csv").write_text(world.segments_csv())
    (tmp_path / "demographics.csv").write_text(world.demographics_csv())
    reference = package.insights_pandas.compute_data_insights(
        tmp_path / "audiences.csv", tmp_path / "segments.csv", demographics_csv=tmp_path / "demographics.csv",
        round_counts_to=100, round_floats_to=3, min_postmatch_postround_segment_size=100,
        min_overlap_size_in_statistics=150)
    for audience, by_aggregation in reference["rows"].items():
        name, reach = audience.split("@@")
        for aggregation, rows in by_aggregation.items():
            assert found[(name, float(reach), aggregation)]["rows"] == rows, (audience, aggregation)
    assert not (output / "db.db").exists()


def test_views(room):
    assert read_json(room.output("view_activated_audiences") / "activated_audiences.json") == ACTIVATED
    assert read_json(room.output("view_published_activated_audiences") / "activated_audiences.json") == {
        "advertiser_manifest_hash": "ab" * 32, "activated_audiences": ACTIVATED["activated_audiences"][:2]}
    view = read_json(room.output("modelled_audience_insights_view") / "segments.json")
    assert [(audience["audience_type"], audience["reach"]) for audience in view["audiences"]] == [("A", 10.0)]
    assert view["audiences"][0] == read_json(room.output("modelled_audience_insights") / "segments.json")["audiences"][0]


def test_audience_sizes_and_model_quality_report(room):
    sizes = read_json(room.output("compute_audience_sizes") / "audience_sizes.json")["audience_sizes"]
    assert [entry["reach"] for entry in sizes] == list(range(1, 31))  # 315 of 1050 kept: 30 %
    assert sizes[9] == {"audience_type": "A", "reach": 10, "size": 105}
    assert sizes[28] == {"audience_type": "A", "reach": 29, "size": 304}
    scored, _ = scored_users(room)
    assert read_json(room.output("retrieve_model_quality_report") / "model_quality.json") == {
        "reports": [{"audience_type": "A", "model_quality": scored[0]["model_quality"]}]}


def test_debug_log_and_timer_reports(room):
    log = room.logs["ingest_segments"]
    assert "Config:\n{\n  \"modelEvaluation\"" in log
    assert "RSS: " in log and " - DEBUG: Running query\n> Stmt:\n" in log and "> Plan:" in log
    expected = {
        "ingest_audiences": ["ingest_audiences/import_data", "ingest_audiences/distinct_matching_ids",
                             "ingest_audiences/create_map", "ingest_audiences/create_encoded_table",
                             "ingest_audiences/create_index", "ingest_audiences/cleanup"],
        "ingest_demographics": ["ingest_demographics/create_raw_indices", "ingest_demographics/create_maps"],
        "compute_relevant_users": ["compute_relevant_users/select_distinct", "compute_relevant_users/count_all"],
        "overlap_basic": ["compute_overlap"],
        "consentless_overlap_insights": ["prepare_advertiser_data", "data_insights/publisher_base",
                                         "data_insights/publisher_segment_count", "data_insights/write_segments"],
        "prepare_training_data": ["prepare_training_data/create_segments_encoded",
                                  "prepare_training_data/create_demographics_encoded",
                                  "prepare_training_data/write_data"],
        "score_users": ["score_users/train_models/model_fit", "score_users/predict_and_merge/store_results",
                        "score_users/model_evaluation/roc_curve", "score_users/predict_and_merge/model_quality/jaccard"],
        "create_activated_audiences": ["create_activated_audiences/select_users/read_users"],
        "compute_audience_sizes": ["compute_audience_sizes"],
        "retrieve_model_quality_report": ["retrieve_model_quality_report"],
    }
    for node, scopes in expected.items():
        with open(room.output(node) / "timer_report.csv", newline="") as source:
            rows = list(csv.DictReader(source))
        assert list(rows[0]) == ["scope", "start_ts", "end_ts", "total_seconds", "nr", "error", "tags"]
        assert set(scopes) <= {row["scope"] for row in rows}, node
    with open(room.output("create_activated_audiences") / "timer_report.csv", newline="") as source:
        tags = [json.loads(row["tags"]) for row in csv.DictReader(source)
                if row["scope"] == "create_activated_audiences/select_users"]
    assert tags == [{"audience_type": "A", "reach": 10}, {"audience_type": "A", "reach": 50},
                    {"audience_type": "A", "reach": 29}]


def test_plain_mode_logs_at_info(room, tmp_path):
    plain = room.fork(tmp_path, room_config(None, debug=False))
    run = plain.run("ingest_segments")
    assert run.status == 0, run.log
    assert " - INFO: Config:" in run.log and "RSS" not in run.log and "Running query" not in run.log
    assert (plain.output("ingest_segments") / "timer_report.csv").exists()
