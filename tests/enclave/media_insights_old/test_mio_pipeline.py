"""The scripts and package of media-insights versions 0 to 3 run node by node as the room's
containers run them, on `mio_world`: the main road of every version, and the failures the
scripts report."""

import json

import pytest

import mio_world as world
from mio_room import MediaInsightsRoom, copy_room, csv_lines, read_json

ROAD = ["ingest_audiences", "ingest_matching", "ingest_segments", "ingest_demographics", "ingest_embeddings",
        "compute_relevant_users", "overlap_basic", "compute_overlap_statistics", "compute_insights",
        "prepare_training_data", "score_users", "score_users_for_model_evaluation",
        "persist_lookalike_audience_users", "compute_available_audiences", "get_audiences_for_advertiser",
        "get_audiences_for_publisher", "get_audience_user_list", "get_audience_user_list_for_advertiser",
        "retrieve_model_quality_report"]
ACTIVATED = {"advertiser_manifest_hash": "ab" * 32, "activated_audiences": [
    {"audience_type": "A", "activation_type": "lookalike", "reach": 10, "is_published": True,
     "exclude_seed_audience": True},
    {"audience_type": "A", "activation_type": "retarget", "is_published": True},
    {"audience_type": world.B, "activation_type": "retarget"},
]}
SPORTS_MATCHED = [world.user(i) for i in range(0, world.MATCHABLE, 4)]


def requested(audience_type, activation_type="retarget", reach=None):
    return json.dumps({"audience_type": audience_type, "activation_type": activation_type, "reach": reach})


@pytest.fixture(scope="module", params=[3, 2, 1, 0])
def room(request, tmp_path_factory, namespaces):
    """A room of the version with every switch (version 1 also hiding absolute values) after its
    main road, each node once; `logs` holds every node's log."""
    version = request.param
    hide = version == 1
    room = MediaInsightsRoom(tmp_path_factory.mktemp(f"mi_v{version}"), version,
                             world.config(version, world.EVALUATION, hideAbsoluteValuesFromInsights=hide,
                                          **world.EVERYTHING), world.SEED_HEX)
    for leaf, content in (("audiences", world.AUDIENCES), ("matching", world.MATCHING), ("segments", world.SEGMENTS),
                          ("demographics", world.DEMOGRAPHICS), ("embeddings", ""),
                          ("activated_audiences.json", json.dumps(ACTIVATED)), ("requested_audience.json", requested("A"))):
        room.upload(leaf, content)
    room.logs = {}
    for node in ROAD:
        if (node == "score_users_for_model_evaluation" and version < 3) or (
                node == "get_audience_user_list_for_advertiser" and version < 2):
            continue
        run = room.run(node)
        assert run.status == 0, f"{node}:\n{run.log}"
        room.logs[node] = run.log
    return room


def test_ingestion_overlap_and_insights(room):
    assert read_json(room.output("ingest_audiences") / "report.json") == {
        "audiences": {"num_ingested_rows": 311, "num_deduplicated_rows": 2}}
    # The empty embeddings leave no database; the relevant users come from the segments.
    assert not list(room.output("ingest_embeddings").iterdir())
    a_size, a_overlap, b_size, b_overlap = world.noisy([251, 200, 60, 50])
    statistics = read_json(room.output("compute_overlap_statistics") / "overlap.json")["overlap_statistics"]
    assert statistics == read_json(room.output("overlap_basic") / "overlap.json")["overlap_statistics"]
    if room.version == 1:
        assert statistics == [{"audience_type": "A"}, {"audience_type": world.B}]
    else:
        # `B` overlaps 50 users, below the 150 the statistics show.
        assert statistics == [{"audience_type": "A", "advertiser_size": a_size, "overlap_size": min(a_overlap, a_size)},
                              {"audience_type": world.B, "advertiser_size": b_size, "overlap_size": 0}]
    segments = read_json(room.output("compute_insights") / "segments.json")
    assert ("total_publisher" in segments) is (room.version != 1)
    a, b = segments["audiences"]
    # "A" is exactly the matchable sports users: of its interests only sports reaches 100 users.
    interest = a["aggregations"][0]
    assert [row[0] for row in interest["rows"]] == ["sports"]
    assert 2.5 < interest["rows"][0][1] < 5.5  # 1 / (share of sports users, about 0.25)
    assert len(a["aggregations"]) == 6 and b["audience_type"] == world.B
    assert all(aggregation["rows"] == [] for aggregation in b["aggregations"])
    assert not (room.output("compute_insights") / "db.db").exists()
    assert not (room.output("prepare_training_data") / "db.db").exists()


def test_lookalike_road(room):
    scored = read_json(room.output("score_users") / "scored_users.json")["scored_users"]
    results = scored[0]["results"] if room.version >= 3 else scored
    # `B` has 50 seed users, too few for a model.
    (a,) = results
    assert (a["audience_type"], a["model_name"], a["publisher_population_size"]) == ("A", "XGB", 1050)
    lines = [line.split(",") for line in csv_lines(room.output("score_users") / a["path"])]
    seeds = int(sum(int(line[2]) for line in lines[:315]))
    assert len(lines) == a["num_users"] == 315 + seeds and a["num_audience_users_in_overlap"] == seeds
    assert [float(line[1]) for line in lines[:315]] == sorted((float(line[1]) for line in lines[:315]), reverse=True)
    # The activated reach of 10 % without the seed users.
    index = read_json(room.output("persist_lookalike_audience_users") / "activated_audience_users.json")
    (entry,) = index["activated_audiences"]
    users = csv_lines(room.output("persist_lookalike_audience_users") / entry["users_file"])
    assert entry["num_users"] == len(users) in (104, 105) and not set(users) & set(SPORTS_MATCHED)
    quality = read_json(room.output("retrieve_model_quality_report") / "model_quality.json")
    if room.version >= 3:
        assert [group["model_name"] for group in quality["reports_by_model"]] == ["XGB", "LOGIT", "KNN"]
        for group in quality["reports_by_model"]:
            (report,) = group["reports_by_audience"]
            curve = report["model_quality"]["post_merge"]["roc_curve"]["data"]
            assert curve["test_set_size"] == 80  # a tenth of the 800 matchable users and len(curve["reach"]) == len(curve["fpr"])
        assert not list(room.output("score_users_for_model_evaluation").glob("scored-users_*"))
    else:
        (report,) = quality["reports"]
        assert set(report["model_quality"]["post_merge"]) == {"roc_curve", "jaccard"}


def test_available_audiences_and_views(room):
    available = read_json(room.output("compute_available_audiences") / "available_audiences.json")["available_audiences"]
    if room.version >= 3:
        assert [e["audience_type"] for e in available["retarget"]] == ["A", world.B]
        # 801 distinct publisher matching ids, less the overlap the statistics show (0 for `B`).
        assert available["exclusion_targeting"][1] == {"audience_type": world.B, "size": 801}
        (lookalike,) = available["lookalike"]
        assert lookalike["filtered_audiences"][0]["quality"]["roc_curve"] is not None
    else:
        kinds = [e["activation_type"] for e in available]
        assert kinds == sorted(kinds) and kinds[-2:] == ["retarget", "retarget"]
    publisher = read_json(room.output("get_audiences_for_publisher") / "activated_audiences.json")
    assert publisher == {"advertiser_manifest_hash": "ab" * 32, "activated_audiences": ACTIVATED["activated_audiences"][:2]}
    advertiser = read_json(room.output("get_audiences_for_advertiser") / "activated_audiences.json")
    defaults = ([{"audience_type": "A", "activation_type": "exclusion_targeting", "is_published": False},
                 {"audience_type": world.B, "activation_type": "exclusion_targeting", "is_published": False}]
                if room.version >= 3 else [])
    assert advertiser["activated_audiences"] == ACTIVATED["activated_audiences"] + defaults
    assert csv_lines(room.output("get_audience_user_list") / "audience_users.csv") == SPORTS_MATCHED


def test_user_lists_on_request(room, tmp_path):
    other = copy_room(room, tmp_path)
    # The hostile name is data: its users are served to the advertiser, and no command ran.
    other.upload("requested_audience.json", requested(world.B))
    run = other.run("get_audience_user_list")
    assert run.status == 1 and f"Error: The requested audience '{world.B}' is not available" in run.log
    if room.version >= 2:
        users = other.run_ok("get_audience_user_list_for_advertiser")
        assert csv_lines(users / "audience_users.csv") == world.MATCHED_B
        assert not (users / "pwned").exists()
    other.upload("requested_audience.json", requested("A", "lookalike", 10.0))
    assert len(csv_lines(other.run_ok("get_audience_user_list") / "audience_users.csv")) in (104, 105)
    if room.version >= 3:
        other.upload("requested_audience.json", requested("A", "exclusion_targeting"))
        assert other.run("get_audience_user_list").status == 1
        users = csv_lines(other.run_ok("get_audience_user_list_for_advertiser") / "audience_users.csv")
        assert users == sorted(set(world.user(i) for i in range(world.MATCHABLE)) - set(SPORTS_MATCHED))


def test_failures_the_scripts_report(room, tmp_path):
    other = copy_room(room, tmp_path)
    # An audience activated twice leaves the advertiser without a view, with a clear message.
    twice = {"activated_audiences": ACTIVATED["activated_audiences"] + [ACTIVATED["activated_audiences"][1]]}
    other.upload("activated_audiences.json", json.dumps(twice))
    run = other.run("get_audiences_for_advertiser")
    assert run.status == 1 and "The retarget audience 'A' is activated more than once" in run.log
    assert not (other.output("get_audiences_for_advertiser") / "activated_audiences.json").exists()
    # Without the leaf: the publisher sees nothing, the advertiser every available audience.
    other.forget("activated_audiences.json")
    assert read_json(other.run_ok("get_audiences_for_publisher") / "activated_audiences.json") == {
        "advertiser_manifest_hash": None, "activated_audiences": []}
    view = read_json(other.run_ok("get_audiences_for_advertiser") / "activated_audiences.json")
    assert {(e["audience_type"], e["activation_type"]) for e in view["activated_audiences"]} >= {
        ("A", "retarget"), (world.B, "retarget")}
    other.upload("segments", "")
    assert not list(other.run_ok("ingest_segments").iterdir())
    for node, message in (("compute_insights", "Computation of data insights requires segments information"),
                          ("compute_relevant_users", "Computing the population of publisher users requires either "
                                                     "segments or embeddings information")):
        run = other.run(node)
        assert run.status == 1 and f"Error: {message}" in run.log, run.log


def test_embeddings_in_several_scopes(tmp_path, namespaces):
    evaluation = {"preScopeMerge": ["ROC_CURVE", "DISTANCE_TO_EMBEDDING"], "postScopeMerge": ["ROC_CURVE"]}
    room = MediaInsightsRoom(tmp_path, 3, world.config(3, evaluation, enableLookalike=True), world.SEED_HEX)
    for leaf, content in (("audiences", world.AUDIENCES), ("matching", world.MATCHING), ("segments", world.SEGMENTS),
                          ("embeddings", world.embeddings_csv())):
        room.upload(leaf, content)
    for node in ("ingest_audiences", "ingest_matching", "ingest_segments", "ingest_embeddings",
                 "compute_relevant_users", "overlap_basic", "prepare_training_data"):
        room.run_ok(node)
    scopes = read_json(room.output("prepare_training_data") / "scopes.json")
    assert scopes["total_num_users_across_scopes"] == 1050
    assert list(scopes["scopes"]) == sorted(world.SCOPES)
    for number, scope in enumerate(sorted(world.SCOPES)):
        info = scopes["scopes"][scope]
        assert info["file"] == f"training_data_scope_{number}.csv" and info["columns"][-3:] == ["e0", "e1", "e2"]
        lines = csv_lines(room.output("prepare_training_data") / info["file"])
        assert len(lines) == (525 if scope != world.SCOPES[0] else 1050)
    (result,) = read_json(room.run_ok("score_users") / "scored_users.json")["scored_users"][0]["results"]
    quality = result["model_quality"]
    # Each scope holds out a tenth of its matchable users (80 and 40); a user held out by either counts.
    assert sorted(entry["scope"] for entry in quality["pre_merge"]["distance_to_embedding"]) == sorted(world.SCOPES)
    assert 80 <= quality["post_merge"]["roc_curve"]["data"]["test_set_size"] <= 120
    # The best-scored users are the sports users.
    top = [line.split(",")[0] for line in csv_lines(room.output("score_users") / result["path"])[:200]]
    assert len(set(top) & world.SPORTS) >= 190
