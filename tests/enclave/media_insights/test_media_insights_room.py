"""The 19 media-insights scripts run as a room's container nodes, in dependency order, on the
small datasets of `mi_data`, each node in a throwaway root with local-mode Spark (the version 5
package; score and available audiences also with the version 4 package). Every Spark run starts
its own JVM, so the runs are made once, in waves of independent nodes, and the tests read them."""

import csv
import io
import json

import pyarrow as pa
import pyarrow.parquet as pq
import pytest

import mi_data as data
from mi_room import Room, wait_all

ACTIVATED = {
    "advertiser_manifest_hash": "ab12",
    "activated_audiences": [
        {"audience_type": "A", "activation_type": "lookalike", "reach": 10, "exclude_seed_audience": True,
         "is_published": True},
        {"audience_type": "A", "activation_type": "lookalike", "reach": 10, "exclude_seed_audience": True,
         "is_published": True},
        {"audience_type": "A", "activation_type": "lookalike", "reach": 5, "exclude_seed_audience": False,
         "is_published": False},
        {"audience_type": "A", "activation_type": "retarget", "is_published": True},
        {"audience_type": "B", "activation_type": "exclusion_targeting", "is_published": False},
    ],
}

# name: (node, requested audience); the publisher's node sees only published audiences
REQUESTS = {
    "lookalike": ("get_audience_user_list", ("A", "lookalike", 10.0)),
    "retarget": ("get_audience_user_list", ("A", "retarget", None)),
    "unpublished": ("get_audience_user_list", ("B", "exclusion_targeting", None)),
    "unpublished-default": ("get_audience_user_list", ("a", "retarget", None)),
    "advertiser-exclusion": ("get_audience_user_list_for_advertiser", ("B", "exclusion_targeting", None)),
    "advertiser-default": ("get_audience_user_list_for_advertiser", ("a", "retarget", None)),
}


def requested(audience_type, activation_type, reach):
    return json.dumps({"audience_type": audience_type, "activation_type": activation_type, "reach": reach},
                      separators=(",", ":"))


def validated_audiences(directory):
    """The validation node's output for the audiences leaf: "dataset.parquet"."""
    directory.mkdir()
    rows = [row.split(",") for row in data.AUDIENCES.splitlines()]
    table = pa.table({"matching_id": [row[0] for row in rows], "audience_type": [row[1] for row in rows]})
    pq.write_table(table, directory / "dataset.parquet")
    return directory


@pytest.fixture(scope="module")
def room(tmp_path_factory):
    base = tmp_path_factory.mktemp("room")
    room = Room(base / "v5", env={"RESULT_HASH_HASH": data.SEED_HEX})
    room.set("lm_dcr_config.json", data.config())
    for leaf, content in (("demographics", data.DEMOGRAPHICS), ("segments", data.SEGMENTS),
                          ("embeddings", None), ("matching", data.MATCHING),
                          ("activated_audiences.json", json.dumps(ACTIVATED))):
        room.set(leaf, content)
    room.set("audiences_validation", validated_audiences(base / "validated"))
    empty = base / "empty"
    empty.mkdir()
    room.v4 = Room(base / "v4", version=4, env=room.env)
    room.runs = {}

    def wave(*names, extra=()):
        started = [room.start(name) for name in names]
        runs = wait_all(*started, *extra)
        room.runs.update(zip(names, runs))
        for name, run in zip(names, runs):
            assert run.status == 0, f"{name}:\n{run.log}"
        return runs[len(names):]

    wave("ingest_demographics", "ingest_segments", "ingest_embeddings", "ingest_audiences")
    wave("ingest_matching", "compute_relevant_users")
    wave("overlap_basic")
    room.runs["insights-without-segments"], room.runs["no-config"] = wave(
        "compute_overlap_statistics", "prepare_training_data", "compute_insights",
        extra=[room.start("compute_insights", {"ingest_segments": empty}, keep=False),
               room.start("compute_overlap_statistics", {"lm_dcr_config.json": None}, keep=False)])
    room.v4.outputs = {**room.outputs, "qj_media_dcr": room.v4.outputs["qj_media_dcr"]}
    room.runs["v4-score_users"], = wave("score_users", "score_users_for_model_evaluation",
                                        extra=[room.v4.start("score_users")])
    room.runs["v4-compute_available_audiences"], = wave(
        "persist_lookalike_audience_users", "compute_available_audiences", "retrieve_model_quality_report",
        extra=[room.v4.start("compute_available_audiences")])
    empty_leaf = {"activated_audiences.json": ""}
    unavailable = {"activated_audiences.json": json.dumps({"activated_audiences": [
        {"audience_type": "Q", "activation_type": "retarget", "is_published": True}]})}
    (room.runs["advertiser-view-empty"], room.runs["publisher-view-empty"],
     room.runs["advertiser-view-unavailable"]) = wave(
        "get_audiences_for_advertiser", "get_audiences_for_publisher",
        extra=[room.start("get_audiences_for_advertiser", empty_leaf, keep=False),
               room.start("get_audiences_for_publisher", empty_leaf, keep=False),
               room.start("get_audiences_for_advertiser", unavailable, keep=False)])
    runs = wait_all(*(room.start(node, {"requested_audience.json": requested(*audience)}, keep=False)
                      for node, audience in REQUESTS.values()))
    room.runs.update(zip((f"request-{name}" for name in REQUESTS), runs))
    return room


def output(room, name, path=""):
    return room.runs[name].enclave.path("/output/" + path)


def read_json(room, name, path):
    return json.loads(output(room, name, path).read_text())


def lines(path):
    return path.read_text().splitlines()


def safe_error(run):
    """The safe text that the guard reported (the run must have failed)."""
    assert run.status == 1, run.log
    return [line[len("Error: "):] for line in run.log.splitlines() if line.startswith("Error: ")]


def test_ingestion(room):
    assert read_json(room, "ingest_audiences", "report.json") == {
        "audiences": {"num_ingested_rows": len(data.AUDIENCE_ROWS), "num_deduplicated_rows": 1}}
    audiences = pq.read_table(output(room, "ingest_audiences", "audiences.parquet")).to_pylist()
    assert len(audiences) == len(data.AUDIENCE_ROWS) - 1
    # Types that differ in letter case stay apart.
    assert {row["audience_type"] for row in audiences} == {"A", "B", "a"}
    demographics = pq.read_table(output(room, "ingest_demographics", "demographics.parquet"))
    assert demographics.column_names == ["user_id", "age", "gender"]
    assert demographics.num_rows == data.USERS
    assert demographics.column("age").null_count == data.USERS // 2
    assert pq.read_table(output(room, "ingest_matching", "matching.parquet")).num_rows == data.USERS + 1
    # The empty embeddings leaf gives no output at all.
    assert list(output(room, "ingest_embeddings").iterdir()) == []
    for name in ("ingest_audiences", "ingest_matching", "ingest_segments"):
        report = list(csv.DictReader(io.StringIO(output(room, name, "timer_report.csv").read_text())))
        assert report[0]["scope"] == name and report[0]["nr"] == "0" and report[0]["error"] == "False"
        assert {row["scope"] for row in report[1:]} >= {f"{name}/import_data"}


def test_relevant_users_from_segments_alone(room):
    users = pq.read_table(output(room, "compute_relevant_users", "relevant_users.parquet")).to_pylist()
    assert sorted(row["user_id"] for row in users) == [data.user(i) for i in range(data.USERS)]
    assert {row["scope"] for row in users} == {"NO_SCOPE"}


def test_overlap_with_noise_and_threshold(room):
    expected = data.expected_statistics()
    statistics = pq.read_table(output(room, "overlap_basic", "overlap_statistics.parquet")).to_pylist()
    assert [tuple(row.values()) for row in statistics] == expected
    document = read_json(room, "overlap_basic", "overlap.json")
    assert document == {"overlap_statistics": [
        {"audience_type": t, "advertiser_size": a, "overlap_size": min(o, a)} for t, a, o in expected]}
    # "A" was counted as 200 matched users, "B" (99) and "a" (1) fall below 150 and are reported as 0.
    assert [row[2] > 0 for row in expected] == [True, False, False]
    assert output(room, "overlap_basic", "overlap.json").read_text().startswith('{\n  "overlap_statistics"')
    pairs = pq.read_table(output(room, "overlap_basic", "overlap.parquet")).to_pylist()
    assert len(pairs) == 200 + 99 + 1
    assert {"user_id": "u000", "audience_type": "A", "matching_id": "m000"} in pairs
    assert output(room, "compute_overlap_statistics", "overlap.json").read_bytes() == (
        output(room, "overlap_basic", "overlap.json").read_bytes())


def test_training_data(room):
    document = read_json(room, "prepare_training_data", "training_data.json")
    assert document["total_num_users_across_scopes"] == data.USERS
    assert document["encoded_scopes"] == {"NO_SCOPE": "scope_0"}
    assert document["encoded_audience_types"] == {"A": "at_0", "B": "at_1", "a": "at_2"}
    assert document["encoded_segments"] == {"news": "s_0", "sports": "s_1"}
    assert document["encoded_age_values"] == {"18-24": "age_0"}
    assert document["encoded_gender_values"] == {"f": "gender_0", "m": "gender_1"}
    assert document["columns"] == ["user_id", "scope", "matchable", "at_0", "at_1", "at_2", "s_0", "s_1",
                                   "age_0", "gender_0", "gender_1"]
    directory = output(room, "prepare_training_data", "training_data.parquet")
    assert [path.name for path in directory.iterdir() if path.is_dir()] == ["scope=scope_0"]
    rows = {row["user_id"]: row for row in pq.read_table(directory).to_pylist()}
    assert len(rows) == data.USERS
    assert rows["u001"] | {"scope": "scope_0"} == {
        "user_id": "u001", "matchable": 1, "at_0": 1, "at_1": 0, "at_2": 0, "s_0": 0, "s_1": 1,
        "age_0": 1, "gender_0": 1, "gender_1": 0, "scope": "scope_0"}
    assert rows["u300"]["at_1"] == rows["u300"]["at_2"] == 1 and rows["u300"]["age_0"] == 0


def test_scoring_and_seed_audience_size_per_version(room):
    (entry,) = read_json(room, "score_users", "scored_users.json")["scored_users"]
    assert entry["model_name"] == "XGB"
    # "B" (99 seed users) and "a" get no model.
    (result,) = entry["results"]
    quality = result.pop("model_quality")
    assert result == {
        "path": "scored-users_model-xgb_audience-at_0.parquet", "audience_type": "A", "model_name": "XGB",
        # the 120 best (all of "A": separable) and as many users outside "A"
        "num_users": 240, "publisher_population_size": 400, "seed_audience_size": 200,
        "num_audience_users_in_overlap": 120}
    assert quality["pre_merge"] == {}
    roc = quality["post_merge"]["roc_curve"]["data"]
    assert roc["auc"] == 1.0 and roc["test_set_size"] == 40
    scored = pq.read_table(output(room, "score_users", result["path"])).to_pylist()
    assert list(scored[0]) == ["user_id", "score", "in_overlap"]
    assert [row["score"] for row in scored] == sorted((row["score"] for row in scored), reverse=True)
    assert sum(row["in_overlap"] for row in scored) == 120
    assert all(int(row["user_id"][1:]) < 200 for row in scored[:120])

    (v4_entry,) = json.loads(room.runs["v4-score_users"].enclave.path("/output/scored_users.json").read_text())[
        "scored_users"]
    assert list(v4_entry["results"][0]) == ["path", "audience_type", "model_name", "num_users",
                                            "publisher_population_size", "model_quality",
                                            "num_audience_users_in_overlap"]


def test_model_quality_report(room):
    evaluation = read_json(room, "score_users_for_model_evaluation", "scored_users.json")["scored_users"]
    assert [entry["model_name"] for entry in evaluation] == ["XGB", "LOGIT", "KNN"]
    assert not list(output(room, "score_users_for_model_evaluation").glob("*.parquet"))
    report = read_json(room, "retrieve_model_quality_report", "model_quality.json")["reports_by_model"]
    assert [entry["model_name"] for entry in report] == ["XGB", "LOGIT", "KNN"]
    for entry in report:
        (audience,) = entry["reports_by_audience"]
        assert audience["audience_type"] == "A"
        assert audience["model_quality"]["post_merge"]["roc_curve"]["data"]["auc"] == 1.0


def test_available_audiences(room):
    available = read_json(room, "compute_available_audiences", "available_audiences.json")["available_audiences"]
    statistics = data.expected_statistics()
    assert available["retarget"] == [{"audience_type": t, "size": o} for t, _, o in statistics]
    # 401 distinct matching ids of the publisher
    assert available["exclusion_targeting"] == [{"audience_type": t, "size": 401 - o} for t, _, o in statistics]
    (lookalike,) = available["lookalike"]
    assert lookalike["audience_type"] == "A"
    assert lookalike["addressable_audience_size"] == 400 and lookalike["seed_audience_size"] == 200
    # 120 addressable users of 400: reach 1 % to 30 %, each 4 users per percent
    assert [(entry["reach"], entry["size"]) for entry in lookalike["filtered_audiences"]] == [
        (percent, 4 * percent) for percent in range(1, 31)]
    assert lookalike["quality"]["roc_curve"]["auc"] == 1.0
    v4 = json.loads(room.runs["v4-compute_available_audiences"].enclave.path(
        "/output/available_audiences.json").read_text())["available_audiences"]
    assert v4["lookalike"][0]["seed_audience_size"] == 120
    assert [(entry["reach"], entry["size"]) for entry in v4["lookalike"][0]["filtered_audiences"]] == [
        (percent, 4 * percent) for percent in range(1, 31)]


def test_activated_lookalike_audiences(room):
    document = read_json(room, "persist_lookalike_audience_users", "activated_audience_users.json")
    # The repeated (A, 10) entry at position 1 is skipped.
    assert document == {"activated_audiences": [
        {"audience_type": "A", "reach": 10, "num_users": 40, "users_file": "users_0.csv"},
        {"audience_type": "A", "reach": 5, "num_users": 20, "users_file": "users_2.csv"}]}
    assert output(room, "persist_lookalike_audience_users", "activated_audience_users.json").read_text().startswith(
        '{\n  "activated_audiences"')
    excluded = lines(output(room, "persist_lookalike_audience_users", "users_0.csv"))
    with_seed = lines(output(room, "persist_lookalike_audience_users", "users_2.csv"))
    assert len(excluded) == 40 and all(int(user[1:]) >= 200 for user in excluded)
    assert len(with_seed) == 20 and all(int(user[1:]) < 200 for user in with_seed)


def test_audience_views(room):
    advertiser = read_json(room, "get_audiences_for_advertiser", "activated_audiences.json")
    assert advertiser == {"advertiser_manifest_hash": "ab12", "activated_audiences": ACTIVATED["activated_audiences"] + [
        {"audience_type": "B", "activation_type": "retarget", "is_published": False},
        {"audience_type": "a", "activation_type": "retarget", "is_published": False},
        {"audience_type": "A", "activation_type": "exclusion_targeting", "is_published": False},
        {"audience_type": "a", "activation_type": "exclusion_targeting", "is_published": False}]}
    publisher = read_json(room, "get_audiences_for_publisher", "activated_audiences.json")
    assert publisher == {"advertiser_manifest_hash": "ab12", "activated_audiences": [
        entry for entry in ACTIVATED["activated_audiences"] if entry["is_published"]]}
    assert read_json(room, "advertiser-view-empty", "activated_audiences.json") == {
        "advertiser_manifest_hash": None, "activated_audiences": [
            {"audience_type": t, "activation_type": kind, "is_published": False}
            for kind in ("retarget", "exclusion_targeting") for t in ("A", "B", "a")]}
    assert read_json(room, "publisher-view-empty", "activated_audiences.json") == {
        "advertiser_manifest_hash": None, "activated_audiences": []}
    # An activated retargeting audience that is not available ends the advertiser's view.
    failed = room.runs["advertiser-view-unavailable"]
    assert failed.status != 0 and "ValueError: activated retarget audience is not available" in failed.log
    assert not failed.enclave.path("/output/activated_audiences.json").exists()


def test_user_lists(room):
    def users(name):
        run = room.runs[f"request-{name}"]
        assert run.status == 0, run.log
        return lines(run.enclave.path("/output/audience_users.csv"))

    assert users("lookalike") == lines(output(room, "persist_lookalike_audience_users", "users_0.csv"))
    assert users("retarget") == [data.user(i) for i in range(200)]
    b_users = {data.user(i) for i in range(250, 349)}
    assert users("advertiser-exclusion") == sorted({data.user(i) for i in range(data.USERS)} - b_users)
    assert users("advertiser-default") == ["u300"]
    failures = {
        "unpublished": "The requested audience 'B' is not available",
        "unpublished-default": "The requested audience 'a' is not available",
    }
    for name, message in failures.items():
        assert safe_error(room.runs[f"request-{name}"]) == [message], name


def test_insights(room):
    document = read_json(room, "compute_insights", "segments.json")
    assert list(document) == ["total_publisher", "audiences"]
    assert abs(document["total_publisher"] - 400) < 100
    assert [audience["audience_type"] for audience in document["audiences"]] == ["A", "B", "a"]
    groupings = [[entry["column"] for entry in aggregation["aggregation"]]
                 for aggregation in document["audiences"][0]["aggregations"]]
    assert groupings == [["interest"], ["age"], ["gender"], ["interest", "age"], ["interest", "gender"],
                         ["age", "gender"]]
    interest = document["audiences"][0]["aggregations"][0]
    assert interest["aggregation"] == [{"column": "interest", "possible_values": ["news", "sports"]}]
    assert interest["columns"] == ["interest", "affinity_ratio", "share_in_overlap",
                                   "share_in_addressable_audience", "addressable_audience_size",
                                   "count_users_overlap"]
    # "A" is exactly the sports users: one row, all of the overlap (up to the noise), about half the
    # population.
    (row,) = interest["rows"]
    assert row[0] == "sports" and 0.7 < row[2] < 1.3 and 0.3 < row[3] < 0.7
    # 99 and 1 matched users are below the minimum overlap of 150: empty aggregations.
    for audience in document["audiences"][1:]:
        assert [aggregation["rows"] for aggregation in audience["aggregations"]] == [[]] * 6
    ids = [aggregation["id"] for audience in document["audiences"] for aggregation in audience["aggregations"]]
    assert len(set(ids)) == len(ids) and all(len(i) == 64 and int(i, 16) >= 0 for i in ids)


def test_script_errors(room):
    assert safe_error(room.runs["insights-without-segments"]) == [
        "Computation of data insights requires segments information"]
    assert safe_error(room.runs["no-config"]) == [
        "Cannot load config from path '/input/lm_dcr_config.json' as it does not exist"]


def test_spark_sessions_and_package_extraction(room):
    run = room.runs["overlap_basic"]
    extracted = run.enclave.path("/tmp/qj-media-dcr/qj_media_dcr")
    assert sorted(path.name for path in extracted.glob("*.py"))[:3] == ["__init__.py", "activation.py", "config.py"]
    assert "Spark settings: [('spark.sql.shuffle.partitions', " in run.log
    assert "('spark.driver.cores', '2'), ('spark.driver.memory', '2147483648')]" in run.log
