"""The package's rules without Spark: rounding, noise, room settings, timers, the embeddings width,
the audience model and the published check."""

import csv
import json
import logging

import pytest

import ab_world as world


def safe_text(error):
    return error.value.safe_str()


@pytest.mark.parametrize("value, audience, segment", [
    (0, 0, 0), (25, 0, 0), (49, 0, 50), (50, 0, 50), (51, 100, 50), (75, 100, 100), (125, 100, 100),
    (149, 100, 150), (150, 200, 150), (250, 200, 250), (350, 400, 350), (1249, 1200, 1250),
])
def test_rounding_halves_to_even(qj, value, audience, segment):
    assert qj.round_audience_size(value) == audience
    assert qj.round_segment_size(value) == segment
    assert qj.round_audience_size(value, 1) == value


def test_noise_is_seeded_clamped_and_reproducible(qj, monkeypatch):
    monkeypatch.setenv("RESULT_HASH_HASH", "01000000ff")
    assert qj.base_seed() == 1
    noise, _ = qj.make_add_noise_fn(True)
    assert noise(0) == 0
    for value in (1, 5, 10, 100, 1000):
        for seed in (None, 7, -3):
            noised = noise(value, seed)
            assert round(value * 0.8) <= noised <= round(value * 1.2)
            assert noised == noise(value, seed)
    # a small count is always clamped: Laplace(0, 10) noise exceeds 20 % of 10 nearly always
    assert {noise(10, seed) for seed in range(1, 40)} <= {8, 9, 10, 11, 12}
    assert len({noise(1000, seed) for seed in range(1, 40)}) > 5
    plain, _ = qj.make_add_noise_fn(False)
    assert plain(1234) == 1234


def test_noise_depends_on_base_seed(qj, monkeypatch):
    draws = []
    for text in ("01000000", "02000000"):
        monkeypatch.setenv("RESULT_HASH_HASH", text)
        noise, _ = qj.make_add_noise_fn(True)
        draws.append([noise(1000, seed) for seed in range(1, 9)])
    assert draws[0] != draws[1]
    monkeypatch.delenv("RESULT_HASH_HASH")
    assert qj.base_seed() == 0


def config_document(**changes):
    document = {"modelEvaluation": None, "enableDebugMode": False, "enableRemarketing": True, "enableInsights": False,
                "enableLookalikeAudiences": True, "enableHideAbsoluteAudienceSizes": False,
                "enableRuleBasedAudiences": False}
    document.update(changes)
    return json.dumps(document)


def test_load_config(qj, tmp_path):
    path = tmp_path / "config.json"
    for evaluation in (None, {}):
        path.write_text(config_document(modelEvaluation=evaluation))
        config = qj.load_config(str(path))
        assert config.model_evaluation is None and config.enable_remarketing and config.enable_lookalike
        assert not config.enable_rulebased
    path.write_text(json.dumps({k: v for k, v in json.loads(config_document()).items() if k != "modelEvaluation"}))
    assert qj.load_config(str(path)).model_evaluation is None
    path.write_text(config_document(modelEvaluation={"preScopeMerge": ["ROC_CURVE"], "postScopeMerge": []},
                                    enableDebugMode=True))
    config = qj.load_config(str(path))
    assert [type(e).__name__ for e in config.model_evaluation.pre_scope_merge] == ["ModelEvaluationRocCurve"]
    assert config.model_evaluation.post_scope_merge == []
    assert qj.get_logger().level == logging.DEBUG
    path.write_text(config_document())
    qj.load_config(str(path))
    assert qj.get_logger().level == logging.INFO
    path.write_text(config_document(modelEvaluation={"preScopeMerge": [], "postScopeMerge": ["AUC"]}))
    with pytest.raises(qj.MediaDcrError) as error:
        qj.load_config(str(path))
    assert safe_text(error) == "Unsupported evaluation type: AUC"
    with pytest.raises(qj.MediaDcrError) as error:
        qj.load_config("/input/config.json")
    assert safe_text(error) == "Cannot load config from path '/input/config.json' as it does not exist"


def test_timer_report(qj, tmp_path):
    @qj.timing.with_timer_report
    @qj.timing.timed("report_probe")
    def probe(output_dir, fail=False, timer_ref=None):
        with timer_ref.nested("inner", tags={"k": "a,b"}):
            if fail:
                raise ValueError("no")

    probe(str(tmp_path / "first"))
    probe(output_dir=str(tmp_path / "second"))
    with pytest.raises(ValueError):
        probe(str(tmp_path / "failed"), fail=True)
    assert not (tmp_path / "failed").exists()
    with open(tmp_path / "second" / "timer_report.csv") as source:
        rows = [row for row in csv.DictReader(source) if row["scope"].startswith("report_probe")]
    assert [(row["scope"], row["nr"], row["error"]) for row in rows] == [
        ("report_probe", "0", "False"), ("report_probe", "1", "False"),
        ("report_probe/inner", "0", "False"), ("report_probe/inner", "1", "False")]
    assert json.loads(rows[2]["tags"]) == {"k": "a,b"} and rows[0]["tags"] == ""
    assert float(rows[0]["total_seconds"]) >= 0


@pytest.mark.parametrize("first_line, result", [
    ("", "Unable to determine number of embeddings"),
    ("u1,s1", "Number of embeddings cannot be zero"),
    ("u1", "Embeddings lines must hold a user id, a scope and the embedding values, but the first line has a single field"),
    ('"u,1",s1,0.5,0.25', 2),
    ("u1,s1," + ",".join(["0.1"] * 128), 128),
])
def test_number_of_embeddings(qj, tmp_path, first_line, result):
    path = tmp_path / "embeddings"
    path.write_text(first_line + ("\n" if first_line else ""))
    if isinstance(result, int):
        assert qj.determine_num_embeddings(str(path)) == result
    else:
        with pytest.raises(qj.MediaDcrError) as error:
            qj.determine_num_embeddings(str(path))
        assert safe_text(error) == result


def requested(qj, target, *audiences):
    return qj.RequestedAudience.from_json(json.loads(world.payload(target, *audiences)))


@pytest.mark.parametrize("audience, message", [
    ({"id": "x", "kind": "segment"}, "Unknown audience type segment"),
    (world.rulebased("x", "a", filters=world.group("xor", world.where("age", "empty"))), "Unknown boolean operator xor"),
    (world.rulebased("x", "a", filters=world.group("and", world.where("age", "equals", "1"))),
     "Unknown filter operator equals"),
    (world.rulebased("x", "a", combine=[{"source_ref": "b", "operator": "minus"}]), "Unknown combinator operator minus"),
])
def test_requested_audience_vocabulary(qj, audience, message):
    with pytest.raises(qj.MediaDcrError) as error:
        requested(qj, "x", audience)
    assert safe_text(error) == message


def test_requested_audience_kinds(qj, tmp_path):
    request = requested(qj, "r", world.advertiser("a", "A"), world.rulebased("r", "a"),
                        world.lookalike("l", "a", 10, exclude=None))
    assert request.is_target_audience_rule_based() and not request.is_target_audience_advertiser()
    assert [type(audience).__name__ for audience in request.audiences] == [
        "AdvertiserAudience", "RuleBasedAudience", "LookalikeAudience"]
    assert not qj.has_exclude_seed_audience_enabled(request)
    assert qj.has_exclude_seed_audience_enabled(requested(qj, "l", world.lookalike("l", "a", 10, exclude=True)))
    missing = requested(qj, "gone", world.advertiser("a", "A"))
    with pytest.raises(qj.MediaDcrError) as error:
        missing.is_target_audience_advertiser()
    assert safe_text(error) == "Requested audience 'gone' does not exist in list of audiences"
    with pytest.raises(qj.MediaDcrError) as error:
        qj.load_requested_audience(str(tmp_path / "none.json"))
    assert safe_text(error) == f"Cannot load audience from path '{tmp_path / 'none.json'}' as it does not exist"


def test_audiences_document_versions(qj, tmp_path):
    path = tmp_path / "audiences.json"
    for version in ("v0", "v1"):
        path.write_text(json.dumps({"version": version, "audiences": [world.advertiser("a", "A")]}))
        assert len(qj.AudiencesJson.from_file(str(path)).audiences) == 1
    for version in ("v2", "v10"):
        path.write_text(json.dumps({"version": version, "audiences": []}))
        with pytest.raises(qj.MediaDcrError) as error:
            qj.AudiencesJson.from_file(str(path))
        assert safe_text(error) == f"audiences.json version {version} is newer than this DCR's supported version v1."
    path.write_text(json.dumps({"audiences": []}))
    with pytest.raises(qj.MediaDcrError) as error:
        qj.AudiencesJson.from_file(str(path))
    assert safe_text(error) == "audiences.json is missing a version"


def test_published_check_compares_definitions(qj, tmp_path):
    published = world.lookalike("l", "a", 30, status="published")
    path = tmp_path / "audiences.json"
    path.write_text(world.audiences_document(
        published, world.advertiser("a", "A", status="published_as_intermediate")))
    document = qj.AudiencesJson.from_file(str(path))

    def answer(target, *audiences, published_only=True):
        return qj.requested_audience_in_audiences_json(requested(qj, target, *audiences), document, published_only)

    reordered = {"reach": 30, "mutable": {"name": "other", "status": "ready"}, "source_ref": "a", "kind": "lookalike",
                 "id": "l", "exclude_seed_audience": None}
    assert answer("l", reordered)
    assert not answer("l", {**reordered, "reach": 30.0})
    assert not answer("l", {**reordered, "reach": 20})
    assert not answer("l", {**reordered, "exclude_seed_audience": False})
    assert not answer("a", world.advertiser("a", "A"))
    assert answer("a", world.advertiser("a", "A"), published_only=False)
    with pytest.raises(qj.MediaDcrError) as error:
        answer("l", reordered, reordered)
    assert safe_text(error) == "Unable to find target_ref 'l' in provided audiences."


# The publisher may request R, built from S, built from T; the document publishes R and the two
# sources as intermediates.
T = world.advertiser("t", "A", status="published_as_intermediate")
S = world.rulebased("s", "t", filters=world.group("and", world.where("gender", "contains_any_of", "f")),
                    status="published_as_intermediate")
R = world.rulebased("r", "s", combine=[{"source_ref": "ALL_PUBLISHER_USERS", "operator": "intersect"}],
                    status="published")
SECRET = world.advertiser("t", "secret")


@pytest.mark.parametrize("document, requested_audiences, answer", [
    ([R, S, T], [R, S, T], True),
    # the target unchanged, a source redefined: to another audience type, or with other filters
    ([R, S, T], [R, S, SECRET], False),
    ([R, S, T], [R, {**S, "filters": world.group("and", world.where("gender", "contains_any_of", "m"))}, T], False),
    # a source that the document holds but has not published
    ([R, S, {**T, "mutable": {"name": "t", "status": "ready"}}], [R, S, T], False),
    # a source that the request does not define
    ([R, S, T], [R, S], False),
    # a later definition of the same id is the one the user list is built from
    ([R, S, T], [R, S, T, SECRET], False),
    # a source named by a combinator
    ([R, S, T, world.rulebased("c", "ALL_PUBLISHER_USERS", combine=[{"source_ref": "t", "operator": "union"}],
                               status="published")],
     [world.rulebased("c", "ALL_PUBLISHER_USERS", combine=[{"source_ref": "t", "operator": "union"}]), SECRET], False),
    # the sources' own statuses in the request do not matter, only the document's entries
    ([R, S, T], [R, {**S, "mutable": None}, T], True),
])
def test_published_check_covers_the_sources(qj, tmp_path, document, requested_audiences, answer):
    path = tmp_path / "audiences.json"
    path.write_text(world.audiences_document(*document))
    target = requested_audiences[0]["id"]
    request = requested(qj, target, *requested_audiences)
    assert qj.requested_audience_in_audiences_json(request, qj.AudiencesJson.from_file(str(path)), True) is answer
    # without the published check (the advertiser's own lists) only the target's definition counts
    assert qj.requested_audience_in_audiences_json(request, qj.AudiencesJson.from_file(str(path)), False)


def test_estimate_for_the_publisher_refuses_a_redefined_source(qj, tmp_path):
    (tmp_path / "audiences.json").write_text(world.audiences_document(R, S, T))
    (tmp_path / "users.metadata.json").write_text('{"size": 30}')

    def estimate(*audiences):
        qj.estimate_audience_size(requested_audience=requested(qj, "r", *audiences),
                                  audience_user_list_metadata_path=str(tmp_path / "users.metadata.json"),
                                  audiences_json_path=str(tmp_path / "audiences.json"), hide_absolute_values=False,
                                  require_is_published=True, output_dir=str(tmp_path / "out"))

    estimate(R, S, T)
    assert (tmp_path / "out" / "audience_size.json").read_text() == '{"audience_size": 0}'
    with pytest.raises(qj.MediaDcrError) as error:
        estimate(R, S, SECRET)
    assert safe_text(error) == "Requested audience 'r' does not match any existing audiences."


@pytest.mark.parametrize("payload, message", [
    ({"target_ref": "x", "audiences": [{"id": "x", "audience_type": "A"}]}, "Audience 'x' is missing the member 'kind'"),
    ({"target_ref": "l", "audiences": [{"id": "l", "kind": "lookalike", "source_ref": "a"}]},
     "Audience 'l' is missing the member 'reach'"),
    ({"target_ref": "l", "audiences": [{"id": "l", "kind": "lookalike", "source_ref": "a", "reach": None}]},
     "Audience 'l' is missing the member 'reach'"),
    ({"target_ref": "x", "audiences": [{"kind": "advertiser", "audience_type": "A"}]},
     "An audience is missing the member 'id'"),
    ({"target_ref": "a", "audiences": [{"id": "a", "kind": "advertiser"}]},
     "Audience 'a' is missing the member 'audience_type'"),
    ({"target_ref": "r", "audiences": [world.rulebased("r", "a", filters={"filters": []})]},
     "The filter group of audience 'r' is missing the member 'boolean_op'"),
    ({"target_ref": "r", "audiences": [world.rulebased("r", "a", filters=world.group("and", {"operator": "empty"}))]},
     "A filter of audience 'r' is missing the member 'attribute'"),
    ({"target_ref": "r", "audiences": [world.rulebased("r", "a", combine=[{"operator": "union"}])]},
     "A combinator of audience 'r' is missing the member 'source_ref'"),
    ({"target_ref": "r", "audiences": [world.rulebased("r", "a", combine=[
        {"source_ref": "b", "operator": "union", "filters": {"filters": []}}])]},
     "The filter group of a combinator of audience 'r' is missing the member 'boolean_op'"),
    ({"audiences": []}, "The requested audience is missing the member 'target_ref'"),
    ({"target_ref": "x"}, "The requested audience is missing the member 'audiences'"),
    ({"target_ref": "x", "audiences": ["x"]}, "An audience must be a JSON object"),
    ([], "The requested audience must be a JSON object"),
])
def test_requested_audience_without_a_member(qj, tmp_path, payload, message):
    path = tmp_path / "generate_audience.json"
    path.write_text(json.dumps(payload))
    with pytest.raises(qj.MediaDcrError) as error:
        qj.load_requested_audience(str(path))
    assert safe_text(error) == message


@pytest.mark.parametrize("document, message", [
    ({"version": 1, "audiences": []}, "audiences.json version must be a string such as 'v1'"),
    ({"version": ["v1"], "audiences": []}, "audiences.json version must be a string such as 'v1'"),
    ({"version": "v1", "audiences": [{"id": "a", "audience_type": "A", "mutable": {"status": "published"}}]},
     "Audience 'a' is missing the member 'kind'"),
    ({"version": "v1", "audiences": [{**world.advertiser("a", "A"), "mutable": "published"}]},
     "The member 'mutable' of an audience must be a JSON object"),
    ([], "audiences.json must be a JSON object"),
])
def test_hostile_audiences_document(qj, tmp_path, document, message):
    path = tmp_path / "audiences.json"
    path.write_text(json.dumps(document))
    with pytest.raises(qj.MediaDcrError) as error:
        qj.AudiencesJson.from_file(str(path))
    assert safe_text(error) == message
