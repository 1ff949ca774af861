"""What the computations do with missing, empty or wrong inputs: their error texts (as the
platform's wrapper shows them), and the inputs that are no failure."""

import json

import pytest

import world
from lm_enclave import LookalikeRoom, read_json, room_config


@pytest.fixture
def lone_room(tmp_path, namespaces):
    """A version 1 room without uploads; tests mount what the computation under test needs."""
    return LookalikeRoom(tmp_path / "room", 1)


def directory(base, files: dict):
    base.mkdir(parents=True)
    for name, content in files.items():
        (base / name).write_text(content if isinstance(content, str) else json.dumps(content))
    return base


def scored_users(base, num_users=30, population=100, model_quality=None):
    """A result of "score_users" for audience "A": `num_users` users "p0", "p1", .. best first."""
    return directory(base, {
        "scored_users.json": {"scored_users": [{
            "path": "scored-users_audience-1.csv", "audience_type": "A", "model_name": "XGB",
            "num_users": num_users, "publisher_population_size": population, "model_quality": model_quality}]},
        "scored-users_audience-1.csv": "".join(f"p{i},{1 - i / 1000}\n" for i in range(num_users)),
    })


def failure(run):
    assert run.status == 1, run.log
    return run.log


@pytest.mark.parametrize("requests, env, message", [
    ([{"audience_type": "Z'); --", "reach": 10}], {},
     "Error: No set of scored users exists for requested audience type 'Z'); --'"),
    # The bound holds with assertions switched off.
    ([{"audience_type": "A", "reach": 101}], {"PYTHONOPTIMIZE": "1"}, "Error: Reach value '101' must be within [0, 100]"),
    ([{"audience_type": "A", "reach": -0.5}], {}, "Error: Reach value '-0.5' must be within [0, 100]"),
    ([{"audience_type": "A", "reach": "50"}], {}, "Error: Reach value '50' must be within [0, 100]"),
    ([{"audience_type": "A", "reach": None}], {}, "Error: Reach value 'None' must be within [0, 100]"),
])
def test_activation_refuses_bad_requests(lone_room, tmp_path, requests, env, message):
    lone_room.mounts["score_users"] = scored_users(tmp_path / "scored")
    lone_room.upload("activated_audiences.json", json.dumps({"activated_audiences": requests}))
    log = failure(lone_room.run("create_activated_audiences", env=env))
    assert message in log
    assert not (lone_room.output("create_activated_audiences") / "activated_audience_users.json").exists()


def test_activation_edges(lone_room, tmp_path):
    """Reach 0 selects nobody; an audience without scored users gets an empty list and a warning;
    no request writes no list at all."""
    lone_room.mounts["score_users"] = scored_users(tmp_path / "scored")
    lone_room.upload("activated_audiences.json", json.dumps({"activated_audiences": [
        {"audience_type": "A", "reach": 0}, {"audience_type": "A", "reach": 20}]}))
    output = lone_room.run_ok("create_activated_audiences")
    assert read_json(output / "activated_audience_users.json")["activated_audiences"] == [
        {"audience_type": "A", "reach": 0, "num_users": 0, "users_file": "users_0.csv"},
        {"audience_type": "A", "reach": 20, "num_users": 20, "users_file": "users_1.csv"}]
    assert (output / "users_0.csv").read_text() == ""
    assert (output / "users_1.csv").read_text().split() == [f"p{i}" for i in range(20)]

    lone_room.mounts["score_users"] = scored_users(tmp_path / "empty", num_users=0)
    run = lone_room.run("create_activated_audiences")
    assert run.status == 0, run.log
    assert "There are no scored users available for audience 'A'" in run.log

    lone_room.upload("activated_audiences.json", json.dumps({"activated_audiences": []}))
    assert not list(lone_room.run_ok("create_activated_audiences").glob("*.json"))


def test_modelled_insights_need_activated_audiences(lone_room, tmp_path):
    for name, created in (("empty", {"activated_audience_users.json": {"activated_audiences": []}}),
                          ("missing", {})):
        lone_room.mounts["create_activated_audiences"] = directory(tmp_path / name, created)
        log = failure(lone_room.run("modelled_audience_insights"))
        assert "Error: There are no activated audiences to compute insights for" in log
        assert not (lone_room.output("modelled_audience_insights") / "db.db").exists()


CREATED = {"activated_audience_users.json": {"activated_audiences": [
    {"audience_type": "A", "reach": 10, "num_users": 2, "users_file": "users_0.csv"},
    {"audience_type": "A", "reach": 20, "num_users": 4, "users_file": "users_1.csv"}]},
    "users_0.csv": "p0\np1\n"}  # users_1.csv is missing
ACTIVATED = {"activated_audiences": [
    {"audience_type": "A", "reach": 10, "is_published": True},
    {"audience_type": "A", "reach": 20, "is_published": True},
    {"audience_type": "A", "reach": 30},
    {"audience_type": "A", "reach": 40, "is_published": True}]}


@pytest.mark.parametrize("requested, message", [
    ({"audienceType": "A", "reach": 30}, "Error: The requested (audience, reach) is not in the list of published audiences"),
    ({"audienceType": "B", "reach": 10}, "Error: The requested (audience, reach) is not in the list of published audiences"),
    ({"audienceType": "A", "reach": 20},
     "Error: No file '/input/create_activated_audiences/users_1.csv' containing the requested audience users"),
    ({"audienceType": "A", "reach": 40}, "Internal error"),  # published, but never created
])
def test_audience_download_failures(lone_room, tmp_path, requested, message):
    lone_room.mounts["create_activated_audiences"] = directory(tmp_path / "created", CREATED)
    lone_room.upload("activated_audiences.json", json.dumps(ACTIVATED))
    lone_room.upload("requested_audience.json", json.dumps(requested))
    assert message in failure(lone_room.run("get_lookalike_audience"))


def test_audience_download(lone_room, tmp_path):
    lone_room.mounts["create_activated_audiences"] = directory(tmp_path / "created", CREATED)
    lone_room.upload("activated_audiences.json", json.dumps(ACTIVATED))
    lone_room.upload("requested_audience.json", json.dumps({"audienceType": "A", "reach": 10.0}))
    assert (lone_room.run_ok("get_lookalike_audience") / "audience_users.csv").read_text() == "p0\np1\n"
    del lone_room.mounts["activated_audiences.json"]  # read without the check the views make
    assert "Internal error" in failure(lone_room.run("get_lookalike_audience"))


@pytest.mark.parametrize("upload", [None, ""])
def test_views_without_activated_audiences(lone_room, tmp_path, upload):
    if upload is not None:
        lone_room.upload("activated_audiences.json", upload)
    lone_room.mounts["modelled_audience_insights"] = directory(tmp_path / "insights", {
        "segments.json": {"audiences": [{"audience_type": "A", "aggregations": [], "reach": 10.0}]}})
    nothing = {"advertiser_manifest_hash": None, "activated_audiences": []}
    for node in ("view_activated_audiences", "view_published_activated_audiences"):
        output = lone_room.run_ok(node) / "activated_audiences.json"
        assert output.read_text() == json.dumps(nothing)
    assert (lone_room.run_ok("modelled_audience_insights_view") / "segments.json").read_text() == '{"audiences": []}'


def test_optional_uploads(lone_room):
    """Without (or with an empty) demographics or embeddings upload nothing is written; without
    embeddings the configuration is not even read."""
    for upload in (None, ""):
        for leaf in ("demographics", "embeddings"):
            lone_room.mounts.pop(leaf, None)
            if upload is not None:
                lone_room.upload(leaf, upload)
            run = lone_room.run(f"ingest_{leaf}")
            assert run.status == 0, run.log
            assert not list(lone_room.output(f"ingest_{leaf}").iterdir())
            assert ("Config:" in run.log) == (leaf == "demographics")


@pytest.mark.parametrize("node, leaf, content, message", [
    ("ingest_embeddings", "embeddings", "u1,scope\nu2,scope\n", "Error: Number of embeddings cannot be zero"),
    ("ingest_segments", None, None, "Error: Data import failed with exit code 1"),
])
def test_ingestion_failures(lone_room, node, leaf, content, message):
    if leaf is not None:
        lone_room.upload(leaf, content)
    assert message in failure(lone_room.run(node))
    assert not (lone_room.output(node) / "timer_report.csv").exists()  # only after a normal return


def test_model_quality_report_needs_evaluations(lone_room, tmp_path):
    lone_room.mounts["score_users"] = scored_users(tmp_path / "scored")
    log = failure(lone_room.run("retrieve_model_quality_report"))
    assert "Error: No model performance report found in result of score_users" in log


def test_unknown_evaluation(tmp_path, namespaces):
    config = room_config({"preScopeMerge": ["ROC_CURVE"], "postScopeMerge": ["AUC"]})
    room = LookalikeRoom(tmp_path / "room", 2, config)
    assert "Error: Unsupported evaluation type: AUC" in failure(room.run("score_users"))


def test_too_few_unmatched_users(room, tmp_path):
    """An audience holding every matchable user of a scope leaves no counterfactual to learn from."""
    everyone = room.fork(tmp_path)
    everyone.upload("audiences", "".join(f"{world.matching_id(i)},all\n" for i in range(world.MATCHABLE)))
    for node in ("ingest_audiences", "ingest_matching", "overlap_basic", "prepare_training_data"):
        everyone.run_ok(node)
    run = everyone.run("score_users")
    assert run.status == 0, run.log
    assert ("Not enough UNMATCHED users in audience type: 'all' within scope: 'NO_SCOPE'. This scope will not be"
            " used to train lookalike users for this audience_type. This is EXTREMELY surprising") in run.log
    assert read_json(everyone.output("score_users") / "scored_users.json") == {"scored_users": []}
