"""The package's second half in-process: holdout and balancing sizes, the scored-user selection,
ROC and Jaccard on a separable toy set, available audiences, activated lookalike lists and the
user-list computation with their error texts."""

import json
import sys

import numpy as np
import pandas as pd
import pyarrow as pa
import pyarrow.parquet as pq
import pytest


# --- holdout, balancing, selection --------------------------------------------------------------

@pytest.fixture
def scoring(mdcr):
    """The scoring module (the package's top level names its entry point `score_users`)."""
    return sys.modules["qj_media_dcr.score_users"]


def test_holdout_size(mdcr, scoring):
    assert [scoring.holdout_size(n) for n in (10, 19, 20, 1000)] == [1, 1, 2, 100]
    with pytest.raises(mdcr.MediaDcrError, match="^Not enough users in seed audience to create holdout test set$"):
        scoring.holdout_size(9)


@pytest.mark.parametrize("seeds, others, expected", [
    (99, 500, None),            # too few seed rows
    (500, 99, None),            # too few other rows
    (150, 100, (150, 150)),     # others scaled up by 1.5
    (2000, 100, (2000, 1000)),  # others scaled up by at most 10
    (100, 250, (250, 250)),     # seeds scaled up by 2.5
    (100, 1000, (1000, 1000)),  # ratio 10: seeds x10, others cut to 10 x 100
    (100, 1500, (1000, 1000)),  # ratio 15: seeds x10 (the cap), others cut to 1000
])
def test_balancing_sizes(mdcr, scoring, seeds, others, expected):
    rng = np.random.default_rng(1)
    frame = lambda n, label: pd.DataFrame({"row": range(n), "label": label})
    balanced = scoring.balance(frame(seeds, 1), frame(others, 0), rng)
    if expected is None:
        assert balanced is None
        return
    assert (len(balanced[0]), len(balanced[1])) == expected
    for side, source in zip(balanced, (seeds, others)):
        repeats = side["row"].value_counts()
        # int(f) copies of every row, the fraction drawn without repetition
        assert repeats.max() - repeats.min() <= 1 and set(side["row"]) <= set(range(source))


def test_scored_user_selection(mdcr, scoring):
    """1,000 users: the 300 best, plus as many label-0 users of the rest as label-1 users among
    those 300, best first."""
    labels = np.zeros(1000, dtype=int)
    labels[np.arange(0, 400, 10)] = 1            # 40 seed users among the best 300
    labels[[500, 600]] = 1                       # two seed users further down
    merged = pd.DataFrame({"user_id": [f"u{i:04}" for i in range(1000)], "score": np.linspace(1, 0, 1000),
                           "holdout": 0, "label": labels})
    selected, in_overlap = scoring.select_scored_users(merged, 1000, 0.3)
    assert in_overlap == 30
    assert len(selected) == 330 and selected["label"].sum() == 30
    assert list(selected["user_id"][:300]) == list(merged["user_id"][:300])
    rest = [f"u{i:04}" for i in range(300, 1000) if labels[i] == 0]
    assert list(selected["user_id"][300:]) == rest[:30]


def test_scope_merge_keeps_the_best_score(mdcr, scoring):
    scope_0 = pd.DataFrame({"user_id": ["a", "b"], "score": [0.2, 0.9], "holdout": [1, 0], "label": [1, 0]})
    scope_1 = pd.DataFrame({"user_id": ["a", "c"], "score": [0.7, 0.1], "holdout": [0, 0], "label": [1, 0]})
    merged = scoring.merge_scopes([scope_0, scope_1])
    assert merged.to_dict("records") == [
        {"user_id": "b", "score": 0.9, "holdout": 0, "label": 0},
        {"user_id": "a", "score": 0.7, "holdout": 1, "label": 1},
        {"user_id": "c", "score": 0.1, "holdout": 0, "label": 0}]


@pytest.mark.parametrize("model_type", ["XGB", "LOGIT", "KNN"])
def test_models_separate_a_separable_set(mdcr, scoring, model_type):
    rng = np.random.default_rng(3)
    features = rng.integers(0, 2, size=(400, 3)).astype(float)
    labels = features[:, 0].astype(int)
    model = scoring.fit_model(mdcr.ModelType[model_type], features, labels)
    scores = model(features)
    assert scores[labels == 1].min() > scores[labels == 0].max()
    assert mdcr.model_quality.roc_curve(labels, scores)["auc"] == 1.0


# --- evaluations --------------------------------------------------------------------------------

def test_roc_curve_and_jaccard(mdcr):
    labels, scores = [0, 0, 1, 1], [0.1, 0.2, 0.8, 0.9]
    roc = mdcr.model_quality.roc_curve(labels, scores)
    assert roc == {"fpr": [0.0, 0.0, 0.0, 1.0], "tpr": [0.0, 0.5, 1.0, 1.0], "auc": 1.0,
                   "reach": [0.0, 0.25, 0.5, 1.0], "test_set_size": 4, "test_set_positive_examples_size": 2}
    scores_by_threshold = {entry["threshold"]: entry["score"]
                           for entry in mdcr.model_quality.jaccard(labels, scores)["scores"]}
    assert len(scores_by_threshold) == 101 and list(scores_by_threshold)[:3] == [0.0, 0.01, 0.02]
    assert scores_by_threshold[0.0] == 0.5     # everyone predicted: 2 of 4
    assert scores_by_threshold[0.5] == 1.0
    assert scores_by_threshold[0.85] == 0.5    # only the 0.9 user predicted
    assert scores_by_threshold[1.0] == 0.0
    # One label only: no curve; distance to embedding is never computed.
    assert mdcr.model_quality.roc_curve([1, 1], [0.2, 0.3]) is None
    evaluations = [mdcr.ModelEvaluationRocCurve(), mdcr.ModelEvaluationDistanceToEmbedding()]
    assert list(mdcr.model_quality.evaluate(evaluations, labels, scores)) == ["roc_curve"]


# --- available audiences and activation ---------------------------------------------------------

def scored_dir(tmp_path, results, users=None):
    """A scoring node's output: "scored_users.json" with XGB results, and a file of scored users."""
    directory = tmp_path / "scored"
    directory.mkdir(exist_ok=True)
    if users is not None:
        pq.write_table(pa.table(users), directory / "scored-users_model-xgb_audience-at_0.parquet")
    document = {"scored_users": [{"model_name": "XGB", "results": results}]}
    (directory / "scored_users.json").write_text(json.dumps(document))
    return directory


def result(num_users, in_overlap, population, seed_size=None, quality=None):
    entry = {"path": "scored-users_model-xgb_audience-at_0.parquet", "audience_type": "T", "model_name": "XGB",
             "num_users": num_users, "publisher_population_size": population}
    if seed_size is not None:
        entry["seed_audience_size"] = seed_size
    entry["model_quality"] = quality
    entry["num_audience_users_in_overlap"] = in_overlap
    return entry


ROC = {"fpr": [0.0, 0.0, 1.0], "tpr": [0.0, 1.0, 1.0], "auc": 1.0, "reach": [0.0, 0.25, 1.0],
       "test_set_size": 4, "test_set_positive_examples_size": 1}


def available(mdcr, spark, tmp_path, scored, **flags):
    out = tmp_path / "available"
    settings = {"enable_lookalike": True, "enable_retargeting": False, "enable_exclusion_targeting": False, **flags}
    mdcr.compute_available_audiences(output_dir=str(out), scored_users_dir=str(scored), overlap_path=None,
                                     matching_path=None, ss=spark, temp_dir=str(tmp_path / "s"), **settings)
    return json.loads((out / "available_audiences.json").read_text())["available_audiences"]


def test_lookalike_reach_sizes_and_quality(mdcr, spark, tmp_path):
    quality = {"pre_merge": {}, "post_merge": {"roc_curve": {"data": ROC}}}
    scored = scored_dir(tmp_path, [result(300, 50, 1000, seed_size=90, quality=quality)])
    (entry,) = available(mdcr, spark, tmp_path, scored)["lookalike"]
    # r = 250 / 1000: reach 1 % to 25 %, sizes round(reach x 1000)
    filtered = entry["filtered_audiences"]
    assert [audience["reach"] for audience in filtered] == list(range(1, 26))
    assert filtered[9]["size"] == 100
    # at 10 % reach the curve gives TPR 0.4, FPR 0: distance 0.6, best distance 0
    assert filtered[9]["quality"] == {"roc_curve": {"tpr": 0.4, "fpr": 0.0, "score": 0.4}}
    assert (entry["addressable_audience_size"], entry["seed_audience_size"]) == (1000, 90)
    assert entry["quality"] == {"roc_curve": ROC}


def test_version_4_reports_the_kept_seed_users(mdcr, spark, tmp_path, monkeypatch):
    monkeypatch.setattr(mdcr.helper, "SCORING_RECORDS_SEED_AUDIENCE_SIZE", False)
    scored = scored_dir(tmp_path, [result(340, 40, 1000)])
    (entry,) = available(mdcr, spark, tmp_path, scored)["lookalike"]
    assert entry["seed_audience_size"] == 40
    assert entry["filtered_audiences"][0]["quality"] == {"roc_curve": None} and entry["quality"] is None


def test_available_audience_errors(mdcr, spark, tmp_path):
    scored = scored_dir(tmp_path, [])
    with pytest.raises(mdcr.MediaDcrError, match="^This data room was not configured to support any activation scheme$"):
        available(mdcr, spark, tmp_path, scored, enable_lookalike=False)
    assert available(mdcr, spark, tmp_path, scored)["lookalike"] == []
    document = {"scored_users": [{"model_name": "XGB", "results": []}, {"model_name": "KNN", "results": []}]}
    (scored / "scored_users.json").write_text(json.dumps(document))
    with pytest.raises(mdcr.MediaDcrError, match="^Unable to proceed with scored users originating from multiple model types$"):
        available(mdcr, spark, tmp_path, scored)


def activate(mdcr, spark, tmp_path, scored, entries):
    (tmp_path / "activated.json").write_text(json.dumps({"activated_audiences": entries}))
    out = tmp_path / "activated"
    mdcr.create_activated_audiences(ss=spark, output_dir=str(out), scored_users_dir=str(scored),
                                    activated_audiences_path=str(tmp_path / "activated.json"), temp_dir=str(tmp_path / "s"))
    return out, json.loads((out / "activated_audience_users.json").read_text())["activated_audiences"]


def test_activated_size_is_the_advertised_size(mdcr, spark, tmp_path):
    """26 addressable users of 100: reach 15 % is offered as 15 users (14.999... rounded); the
    list holds 15, not the 14 that truncation would give."""
    users = {"user_id": [f"u{i:02}" for i in range(30)], "score": [1 - i / 100 for i in range(30)],
             "in_overlap": [1, 0, 1, 0, 1, 0, 1] + [0] * 23}
    scored = scored_dir(tmp_path, [result(30, 4, 100, seed_size=4)], users)
    offered = {audience["reach"]: audience["size"] for audience in available(mdcr, spark, tmp_path, scored)["lookalike"][0][
        "filtered_audiences"]}
    assert offered[15] == 15
    out, activated = activate(mdcr, spark, tmp_path, scored, [
        {"audience_type": "T", "activation_type": "lookalike", "reach": 15, "exclude_seed_audience": True},
        {"audience_type": "T", "activation_type": "retarget"},
        {"audience_type": "T", "activation_type": "lookalike", "reach": 15, "exclude_seed_audience": False},
        {"audience_type": "T", "activation_type": "lookalike", "reach": 4, "exclude_seed_audience": False}])
    assert activated == [{"audience_type": "T", "reach": 15, "num_users": 15, "users_file": "users_0.csv"},
                         {"audience_type": "T", "reach": 4, "num_users": 4, "users_file": "users_2.csv"}]
    excluded = (out / "users_0.csv").read_text().splitlines()
    assert excluded == [f"u{i:02}" for i in range(30) if i not in (0, 2, 4, 6)][:15]
    assert (out / "users_2.csv").read_text() == "u00\nu01\nu02\nu03\n"


def test_activation_errors(mdcr, spark, tmp_path):
    scored = scored_dir(tmp_path, [result(30, 4, 100, seed_size=4)])
    cases = [
        ({"audience_type": "other", "reach": 5}, "No set of scored users exists for requested audience type 'other'"),
        ({"audience_type": "T", "reach": 101}, "The reach of the requested audience type 'T' must lie between 0 and 100"),
    ]
    for entry, message in cases:
        with pytest.raises(mdcr.MediaDcrError) as raised:
            activate(mdcr, spark, tmp_path, scored, [{**entry, "activation_type": "lookalike"}])
        assert raised.value.safe_message == message
    scored = scored_dir(tmp_path, [result(30, 31, 100, seed_size=31)])
    with pytest.raises(mdcr.MediaDcrError, match=r"^Number of audience users in overlap \(31\) is greater than "
                                                 r"the number of users in the file \(30\)$"):
        activate(mdcr, spark, tmp_path, scored, [{"audience_type": "T", "activation_type": "lookalike", "reach": 5}])
    # No activated audiences document: no lists.
    out = tmp_path / "none"
    mdcr.create_activated_audiences(ss=spark, output_dir=str(out), scored_users_dir=str(scored),
                                    activated_audiences_path=str(tmp_path / "absent.json"), temp_dir=str(tmp_path / "s"))
    assert json.loads((out / "activated_audience_users.json").read_text()) == {"activated_audiences": []}


# --- one user list ------------------------------------------------------------------------------

ODD = "it's \"odd\"; DROP TABLE x --/../../etc"


@pytest.fixture
def lists(tmp_path):
    overlap = tmp_path / "overlap.parquet"
    pq.write_table(pa.table({"user_id": ["u2", "u1", "u3"], "audience_type": [ODD, ODD, "plain"],
                             "matching_id": ["m2", "m1", "m3"]}), overlap)
    matching = tmp_path / "matching.parquet"
    pq.write_table(pa.table({"user_id": ["u1", "u2", "u3", "u4", "u4"], "matching_id": ["m1", "m2", "m3", "m4", "m5"]}),
                   matching)
    activated = tmp_path / "activated.json"
    activated.write_text(json.dumps({"activated_audiences": [
        {"audience_type": ODD, "activation_type": "retarget", "is_published": True},
        {"audience_type": "ghost", "activation_type": "retarget", "is_published": True},
        {"audience_type": ODD, "activation_type": "exclusion_targeting", "is_published": True},
        {"audience_type": "plain", "activation_type": "lookalike", "reach": 5, "is_published": True}]}))
    return tmp_path, overlap, matching, activated


def user_list(mdcr, spark, lists, audience_type, kind, reach=None, matching=None, document=None):
    base, overlap, default_matching, activated = lists
    if document is not None:
        activated.write_text(json.dumps(document))
    out = base / "list"
    mdcr.get_activated_audience(
        requested_audience=mdcr.RequestedAudience(audience_type=audience_type, activation_type=kind, reach=reach),
        activated_audiences_path=str(activated), lookalike_audiences_dir=str(base / "lookalike"),
        overlap_path=str(overlap), matching_path=str(matching or default_matching),
        lookalike_audiences_config_path=str(base / "lookalike" / "activated_audience_users.json"),
        output_csv_path=str(out / "audience_users.csv"), require_is_published=True, ss=spark, output_dir=str(out),
        temp_dir=str(base / "s"))
    return (out / "audience_users.csv").read_text().splitlines()


def test_user_lists_with_any_audience_type_text(mdcr, spark, lists):
    assert user_list(mdcr, spark, lists, ODD, "retarget") == ["u1", "u2"]
    assert user_list(mdcr, spark, lists, ODD, "exclusion_targeting") == ["u3", "u4"]


@pytest.mark.parametrize("audience_type, kind, reach, matching, message", [
    ("ghost", "retarget", None, None, "Audience type 'ghost' does not exist"),
    ("plain", "retarget", None, None, "The requested audience 'plain' is not available"),
    ("plain", "lookalike", 6, None, "The requested audience 'plain' is not available"),
    ("plain", "lookalike", 5, None, "No file '{base}/lookalike/activated_audience_users.json' containing the "
                                    "requested audience users"),
    (ODD, "exclusion_targeting", None, "{base}/absent.parquet",
     "No file '{base}/absent.parquet' containing the publisher users"),
    (ODD, "email", None, None, "Unknown activation type: 'email'"),
])
def test_user_list_errors(mdcr, spark, lists, audience_type, kind, reach, matching, message):
    base = lists[0]
    with pytest.raises(mdcr.MediaDcrError) as raised:
        user_list(mdcr, spark, lists, audience_type, kind, reach, matching and matching.format(base=base))
    assert raised.value.safe_message == message.format(base=base)


def test_unknown_activation_type_in_the_document(mdcr, spark, lists):
    document = {"activated_audiences": [{"audience_type": "x", "activation_type": "sms", "is_published": True}]}
    with pytest.raises(mdcr.MediaDcrError, match="^Unknown activation type: 'sms'$"):
        user_list(mdcr, spark, lists, "x", "retarget", document=document)


# --- training data with embeddings --------------------------------------------------------------

def test_training_data_from_embeddings_and_a_too_small_scope(mdcr, spark, tmp_path):
    """Scope "web" holds w0..w19, scope "app" a0..a7 and w0: 9 matchable users, too few for a
    holdout set. Embeddings take the place of segments, which are passed but not used."""
    users = [(f"w{i}", "web") for i in range(20)] + [(f"a{i}", "app") for i in range(8)] + [("w0", "app")]
    paths = {name: str(tmp_path / f"{name}.parquet") for name in ("embeddings", "segments", "overlap", "matching")}
    pq.write_table(pa.table({"user_id": [u for u, _ in users], "scope": [s for _, s in users],
                             "e0": [float(i) for i in range(len(users))], "e1": [0.5] * len(users)}),
                   paths["embeddings"])
    pq.write_table(pa.table({"user_id": ["w0"], "segment": ["sports"]}), paths["segments"])
    pq.write_table(pa.table({"user_id": [f"w{i}" for i in range(5)], "audience_type": ["T"] * 5,
                             "matching_id": ["m"] * 5}), paths["overlap"])
    pq.write_table(pa.table({"user_id": [u for u, _ in users], "matching_id": [f"m{i}" for i in range(len(users))]}),
                   paths["matching"])
    statistics = tmp_path / "overlap.json"  # as written with absolute values hidden
    statistics.write_text(json.dumps({"overlap_statistics": [{"audience_type": "U"}, {"audience_type": "T"}]}))
    relevant = tmp_path / "relevant"
    mdcr.compute_relevant_users(output_dir=str(relevant), ss=spark, segments_path=paths["segments"],
                                embeddings_path=paths["embeddings"], temp_dir=str(tmp_path / "s"))
    out = tmp_path / "training"
    mdcr.prepare_training_data(ss=spark, segments_file=paths["segments"], overlap_file=paths["overlap"],
                               overlap_statistics_file=str(statistics),
                               relevant_users_path=str(relevant / "relevant_users.parquet"),
                               matching_file=paths["matching"], temp_dir=str(tmp_path / "s"), output_dir=str(out),
                               embeddings_file=paths["embeddings"])
    document = json.loads((out / "training_data.json").read_text())
    assert document["columns"] == ["user_id", "scope", "matchable", "at_0", "at_1", "e0", "e1"]
    assert document["encoded_scopes"] == {"app": "scope_0", "web": "scope_1"}
    assert document["scopes"] == ["scope_0", "scope_1"]
    assert document["encoded_audience_types"] == {"T": "at_0", "U": "at_1"}
    assert document["encoded_segments"] is document["encoded_age_values"] is document["encoded_gender_values"] is None
    assert document["total_num_users_across_scopes"] == 28
    rows = pq.read_table(out / "training_data.parquet").to_pylist()
    assert len(rows) == 29
    w0 = sorted((row["scope"], row["at_0"], row["e0"]) for row in rows if row["user_id"] == "w0")
    assert w0 == [("scope_0", 1, 28.0), ("scope_1", 1, 0.0)]
    assert sum(row["at_0"] for row in rows) == 6 and sum(row["at_1"] for row in rows) == 0

    with pytest.raises(mdcr.MediaDcrError, match="^Not enough users in seed audience to create holdout test set$"):
        mdcr.score_users(output_dir=str(tmp_path / "scored"), ss=spark, training_data_dir_path=str(out),
                         temp_dir=str(tmp_path / "s"))


def test_timer_report(mdcr, tmp_path):
    timing = mdcr.timing

    @timing.timed("entry")
    def entry(output_dir, fail):
        for _ in range(2):
            with timing.step("load", table="x"):
                pass
        with timing.step("work"):
            if fail:
                raise ValueError("boom")

    entry(output_dir=str(tmp_path / "ok"), fail=False)
    with pytest.raises(ValueError):
        entry(str(tmp_path / "failed"), True)
    for name, error in (("ok", "False"), ("failed", "True")):
        rows = (tmp_path / name / "timer_report.csv").read_text().splitlines()
        assert rows[0] == "scope,start_ts,end_ts,total_seconds,nr,error,tags"
        cells = [row.split(",") for row in rows[1:]]
        assert [(c[0], c[4], c[5]) for c in cells] == [
            ("entry", "0", error), ("entry/load", "0", "False"), ("entry/load", "1", "False"), ("entry/work", "0", error)]
        assert rows[2].endswith(',"{""table"": ""x""}"')
        assert all(float(c[2]) >= float(c[1]) and float(c[3]) >= 0 for c in cells)
