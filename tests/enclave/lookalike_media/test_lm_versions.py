"""Compute version 3's noisy insights, and a version 2 room whose publisher uploads embeddings."""

import sqlite3

import pytest

import world
from lm_enclave import LookalikeRoom, read_json, room_config, script_path

HASH = {"RESULT_HASH_HASH": "0123456789abcdef" * 4}
OTHER_HASH = {"RESULT_HASH_HASH": "fedcba9876543210" * 4}


def counts(output):
    """The published numbers of an insights result (the entry ids differ from run to run)."""
    segments = read_json(output / "segments.json")
    rows = [(audience["audience_type"], entry["columns"][0], entry["rows"])
            for audience in segments["audiences"] for entry in audience["aggregations"]]
    return read_json(output / "overlap.json"), rows


def test_noise_is_seeded_by_the_result_hash(room, tmp_path):
    noisy = room.fork(tmp_path)
    first = counts(noisy.run_ok("consentless_overlap_insights", version=3, env=HASH))
    again = counts(noisy.run_ok("consentless_overlap_insights", version=3, env=HASH))
    other = counts(noisy.run_ok("consentless_overlap_insights", version=3, env=OTHER_HASH))
    assert first == again and first != other
    overlap = first[0]
    assert list(overlap) == ["overlap_statistics", "total_publisher"]
    assert abs(overlap["total_publisher"] - world.USERS) < 100
    a, b = overlap["overlap_statistics"]
    assert a["audience_type"] == "A" and abs(a["advertiser_size"] - 250) < 100 and abs(a["overlap_size"] - 200) < 100
    assert b["audience_type"] == world.B and b["overlap_size"] == 0  # about 50, below 150
    assert all(isinstance(value, int) and value >= 0 for value in (a["advertiser_size"], a["overlap_size"]))
    # B's 50 matched persons stay below 150 whatever the noise: no rows.
    assert all(rows == [] for audience, _, rows in first[1] if audience == world.B)


def test_noise_switched_off_gives_exact_counts(room, tmp_path):
    exact = room.fork(tmp_path)
    script = tmp_path / "exact.py"
    text = script_path(3, "consentless_overlap_insights").read_text()
    assert text.count("add_noise=True") == 1
    script.write_text(text.replace("add_noise=True", "add_noise=False")
                      .replace("store_results_as_csv=False", "store_results_as_csv=True"))
    output = exact.run_ok("consentless_overlap_insights", version=3, env=HASH, script=script)
    assert read_json(output / "overlap.json") == {
        "overlap_statistics": [{"audience_type": "A", "advertiser_size": 250, "overlap_size": 200},
                               {"audience_type": world.B, "advertiser_size": 60, "overlap_size": 0}],
        "total_publisher": 1050}
    found = {(audience["audience_type"], tuple(entry["columns"][:-5])): entry["rows"]
             for audience in read_json(output / "segments.json")["audiences"] for entry in audience["aggregations"]}
    # 263 sports users of 1050, all 200 matched persons: affinity 1 / (263 / 1050) = 3.992.
    # Music: 210 users, 40 matched, below 100.
    assert found[("A", ("interest",))] == [["sports", 3.992, 1.0, 0.25, 263, 200]]
    # Men: 700 users, 133 matched; women 350 users, 67 matched (below 100).
    assert found[("A", ("gender",))] == [["m", 0.998, 0.665, 0.667, 700, 133]]
    # The result tables as CSV files, named by audience code and aggregation, never by audience name.
    assert sorted(path.name for path in output.glob("*.csv") if path.name != "timer_report.csv") == sorted(
        f"audience-{code}_{aggregation}.csv" for code in (1, 2) for aggregation in (
            "interest", "age", "gender", "interest-age", "interest-gender", "age-gender"))
    assert (output / "audience-1_gender.csv").read_text().splitlines() == [
        "gender,affinity_ratio,share_in_overlap,share_in_addressable_audience,addressable_audience_size,"
        "count_users_overlap", "m,0.998,0.665,0.667,700,133"]


def test_noisy_overlap_never_exceeds_the_audience(room, tmp_path):
    """Every member of audience C is a publisher user: advertiser size and overlap are the same
    200 persons, blurred by noise of their own; the overlap shown is at most the size shown."""
    noisy = room.fork(tmp_path)
    noisy.upload("audiences", "".join(f"{world.matching_id(i)},C\n" for i in range(0, world.MATCHABLE, 4)))
    noisy.run_ok("ingest_audiences")
    noisy.run_ok("ingest_matching")
    shown = []
    for seed in range(4):
        output = noisy.run_ok("consentless_overlap_insights", version=3,
                              env={"RESULT_HASH_HASH": f"{seed:08x}" + "00" * 28})
        (entry,) = read_json(output / "overlap.json")["overlap_statistics"]
        shown.append((entry["advertiser_size"], entry["overlap_size"]))
    assert all(0 < overlap <= size for size, overlap in shown), shown
    assert any(overlap == size for size, overlap in shown), shown


@pytest.mark.parametrize("env", [{}, {"RESULT_HASH_HASH": "not hex"}])
def test_noise_needs_the_result_hash(room, tmp_path, env):
    noisy = room.fork(tmp_path)
    run = noisy.run("consentless_overlap_insights", version=3, env=env)
    assert run.status == 1 and "Internal error" in run.log
    assert not (noisy.output("consentless_overlap_insights") / "overlap.json").exists()


def test_noisy_modelled_insights(room, tmp_path):
    noisy = room.fork(tmp_path)
    output = noisy.run_ok("modelled_audience_insights", version=3, env=HASH)
    overlap = read_json(output / "overlap.json")
    assert [entry["audience_type"] for entry in overlap["overlap_statistics"]] == ["A@@10", "A@@29", "A@@50"]
    assert "total_publisher" in overlap
    assert [(audience["audience_type"], audience["reach"])
            for audience in read_json(output / "segments.json")["audiences"]] == [("A", 10.0), ("A", 29.0), ("A", 50.0)]
    assert counts(output) == counts(noisy.run_ok("modelled_audience_insights", version=3, env=HASH))


@pytest.fixture(scope="module")
def embeddings_room(tmp_path_factory, namespaces):
    evaluation = {"preScopeMerge": ["DISTANCE_TO_EMBEDDING", "ROC_CURVE"],
                  "postScopeMerge": ["DISTANCE_TO_EMBEDDING", "JACCARD"]}
    room = LookalikeRoom(tmp_path_factory.mktemp("lm_v2"), 2, room_config(evaluation))
    world.upload_all(room, demographics=False, embeddings=True)
    for node in world.PIPELINE[:10]:
        room.run_ok(node)
    return room


def test_embeddings_give_the_scopes(embeddings_room):
    embeddings = embeddings_room.output("ingest_embeddings") / "embeddings.db"
    connection = sqlite3.connect(embeddings)
    columns = [row[1] for row in connection.execute("PRAGMA table_info(embeddings)")]
    assert columns == ["user_id", "scope", "e0", "e1", "e2"]
    keys = connection.execute("SELECT scope, user_id FROM embeddings").fetchall()
    assert keys == sorted(keys) and len(keys) == world.USERS + world.USERS // 2
    connection.close()
    relevant = sqlite3.connect(embeddings_room.output("compute_relevant_users") / "relevant_users.db")
    assert relevant.execute("SELECT scope, COUNT(*) FROM relevant_publisher_user_ids_by_scope GROUP BY scope "
                            "ORDER BY scope").fetchall() == [("app", 525), ("news_site", 1050)]
    relevant.close()

    output = embeddings_room.output("prepare_training_data")
    scopes = read_json(output / "scopes.json")
    assert scopes["total_num_users_across_scopes"] == world.USERS
    assert {scope: (info["file"], info["columns"]) for scope, info in scopes["scopes"].items()} == {
        "app": ("training_data_scope_0.csv", ["user_id", "matchable", "at_1", "at_2", "e0", "e1", "e2"]),
        "news_site": ("training_data_scope_1.csv", ["user_id", "matchable", "at_1", "at_2", "e0", "e1", "e2"])}
    app = (output / "training_data_scope_0.csv").read_text().splitlines()
    assert len(app) == 525 and app[0] == "u0000,1,1,0,1.0,0.0,0.25"
    assert len((output / "training_data_scope_1.csv").read_text().splitlines()) == world.USERS


def test_scoring_over_scopes(embeddings_room):
    output = embeddings_room.output("score_users")
    (entry,) = read_json(output / "scored_users.json")["scored_users"]
    assert (entry["audience_type"], entry["num_users"]) == ("A", 315)
    users = [line.split(",")[0] for line in (output / entry["path"]).read_text().splitlines()]
    assert len(set(users)) == 315 and set(users[:len(world.SPORTS_USERS)]) == world.SPORTS_USERS
    pre, post = entry["model_quality"]["pre_merge"], entry["model_quality"]["post_merge"]
    assert list(pre) == ["distance_to_embedding", "roc_curve"]
    assert [result["scope"] for result in pre["distance_to_embedding"]] == ["app", "news_site"]
    distance = pre["distance_to_embedding"][0]["data"]
    assert len(distance["rolling_full"]) == len(distance["rolling_hundred"]) == 100
    assert distance["rolling_full"][-1] < distance["rolling_full"][0]  # the mean nears the baseline
    assert list(post) == ["jaccard"]  # no distance after the merge: it has no features
