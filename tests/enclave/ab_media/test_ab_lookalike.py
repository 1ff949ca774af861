"""The lookalike model and what is built on it, in this process with one shared Spark session:
training data, balancing and holdout sizes, scoring with a ROC result on a separable set, the reach
table, the evaluation run with the four model types and its report, the user lists and the size
estimates."""

import json
from pathlib import Path

import pandas as pd
import pytest

import ab_world as world
from ab_enclave import write_table
from test_ab_computations import data, prepared, read  # noqa: F401 - shared module fixtures

SEED_A = sorted(world.SEED_A)


@pytest.fixture(scope="module")
def scored(qj, spark, prepared):  # noqa: F811
    """Training data of the world (segments and demographics) and users scored for audience "A"."""
    base = prepared["base"]
    qj.prepare_training_data(temp_dir=str(base / "scratch"), output_dir=str(base / "training"), ss=spark,
                             relevant_users_path=prepared["relevant"], segments_path=prepared["segments"],
                             matching_path=prepared["matching"], overlap_dir=prepared["overlap_dir"],
                             demographics_path=prepared["demographics"])
    seed = write_table(base / "seed" / "users.parquet", {"user_id": SEED_A})
    evaluation = qj.ModelEvaluationConfig.with_stringified_types(["ROC_CURVE", "DISTANCE_TO_EMBEDDING"],
                                                                 ["ROC_CURVE", "JACCARD"])
    qj.score_users(output_dir=str(base / "scored"), ss=spark, seed_audience_path=str(seed),
                   training_data_dir=str(base / "training"), model_evaluation_config=evaluation,
                   temp_dir=str(base / "scratch"))
    return {**prepared, "training": base / "training", "scored": base / "scored", "seed": str(seed)}


def test_training_data(scored):
    description = read(scored["training"] / "training_data.json")
    assert description == {
        "scopes": ["NO_SCOPE"], "total_num_users_across_scopes": 300, "path": "training_data.parquet",
        "columns": ["user_id", "scope", "matchable", "s_0", "s_1", "age_0", "age_1", "gender_0", "gender_1"],
        "encoded_scopes": {"NO_SCOPE": "scope_0"}, "encoded_audience_types": {"A": "at_0", "B": "at_1", "C b": "at_2"},
        "encoded_segments": {"news": "s_0", "sport": "s_1"}, "encoded_age_values": {"18-24": "age_0", "25-34": "age_1"},
        "encoded_gender_values": {"f": "gender_0", "m": "gender_1"}}
    table = pd.read_parquet(scored["training"] / "training_data.parquet").set_index("user_id")
    assert len(table) == 300 and table["matchable"].all()
    assert table.loc["p000", ["s_0", "s_1", "age_0", "age_1", "gender_0"]].tolist() == [True, True, True, False, True]
    assert table.loc["p003", ["age_0", "age_1"]].tolist() == [False, False]
    assert table["s_0"].dtype == bool


def test_scoring_a_separable_audience(scored):
    document = read(scored["scored"] / "scored_users.json")
    [entry] = document["scored_users"]
    results = entry["results"]
    assert entry["model_name"] == "XGB"
    assert list(results) == ["path", "model_name", "num_users", "publisher_population_size", "seed_audience_size",
                             "model_quality", "num_audience_users_in_overlap"]
    # T = 0.3 x 300 = 90 users, all of them seed users, plus as many non-seed users as compensation
    assert (results["path"], results["num_users"], results["publisher_population_size"],
            results["seed_audience_size"], results["num_audience_users_in_overlap"]) == (
        "scored-users_model-xgb.parquet", 180, 300, 150, 90)
    roc = results["model_quality"]["post_merge"]["roc_curve"]["data"]
    assert roc["auc"] == 1.0 and roc["test_set_size"] == 30
    assert 0 < roc["test_set_positive_examples_size"] < 30
    assert len(roc["reach"]) == len(roc["fpr"]) == len(roc["tpr"])
    [pre] = results["model_quality"]["pre_merge"]["roc_curve"]
    assert pre["scope"] == "NO_SCOPE" and pre["data"]["auc"] == 1.0
    assert list(results["model_quality"]["pre_merge"]) == ["roc_curve"]
    jaccard = results["model_quality"]["post_merge"]["jaccard"]["data"]["scores"]
    assert len(jaccard) == 101 and jaccard[0]["threshold"] == 0.0 and jaccard[-1]["threshold"] == 1.0
    users = pd.read_parquet(scored["scored"] / results["path"])
    assert list(users.columns) == ["user_id", "score", "in_overlap"] and users["score"].dtype == "float32"
    assert users["score"].is_monotonic_decreasing
    assert users["in_overlap"].sum() == 90 and set(users.head(90)["user_id"]) <= world.SEED_A
    assert len(list((scored["scored"] / results["path"]).glob("*.parquet"))) == 1


@pytest.mark.parametrize("seed_rows, other_rows, expected", [
    (99, 300, None), (300, 99, None), (100, 100, (100, 100)), (100, 2500, (1000, 1000)), (100, 250, (250, 250)),
    (250, 100, (250, 250)), (1500, 100, (1500, 1000)),
])
def test_balancing(qj, spark, seed_rows, other_rows, expected):
    rows = spark.createDataFrame([(True, 1.0)] * seed_rows + [(False, 0.0)] * other_rows, "label boolean, x double")
    balanced = qj.balance_data(rows, "scope_0")
    if expected is None:
        assert balanced is None
        return
    counts = {row["label"]: row["count"] for row in balanced.groupBy("label").count().collect()}
    assert (counts[True], counts[False]) == expected


@pytest.mark.parametrize("pre_merge, post_merge", [([], ["ROC_CURVE"]), (["JACCARD"], []), ([], []), (None, None)])
def test_holdout_needs_ten_matchable_users_in_every_scope(qj, spark, tmp_path, pre_merge, post_merge):
    """A scope of 9 matchable users (beside one of 10) has no holdout and fails the scoring, whether
    or not an evaluation reads the holdout."""
    training = tmp_path / "training"
    write = {"user_id": [f"u{i}" for i in range(19)], "scope": ["scope_0"] * 10 + ["scope_1"] * 9}
    frame = spark.createDataFrame(list(zip(write["user_id"], write["scope"], [True] * 19, [True] * 19)),
                                  "user_id string, scope string, matchable boolean, s_0 boolean")
    frame.write.partitionBy("scope").parquet(str(training / "training_data.parquet"))
    (training / "training_data.json").write_text(json.dumps({
        "scopes": ["a", "b"], "total_num_users_across_scopes": 19, "path": "training_data.parquet",
        "encoded_scopes": {"a": "scope_0", "b": "scope_1"}}))
    seed = write_table(tmp_path / "seed.parquet", {"user_id": ["u0"]})
    evaluation = None if pre_merge is None else qj.ModelEvaluationConfig.with_stringified_types(pre_merge, post_merge)
    with pytest.raises(qj.MediaDcrError) as error:
        qj.score_users(output_dir=str(tmp_path / "out"), ss=spark, seed_audience_path=str(seed),
                       training_data_dir=str(training), temp_dir=str(tmp_path), model_evaluation_config=evaluation)
    assert error.value.safe_str() == "Not enough users in seed audience to create holdout test set"
    assert not (tmp_path / "out" / "scored_users.json").exists()


def test_lookalike_statistics(qj, scored, tmp_path):
    qj.get_lookalike_audience_statistics(scored_users_dir=str(scored["scored"]), output_dir=str(tmp_path))
    statistics = read(tmp_path / "lookalike_audience.json")
    assert list(statistics) == ["addressable_audience_size", "seed_audience_size", "filtered_audiences", "quality"]
    assert (statistics["addressable_audience_size"], statistics["seed_audience_size"]) == (300, 200)
    reach = statistics["filtered_audiences"]
    # 90 addressable of 300 (q = 0.3): 30 reach points, the size at p percent being 3p rounded to 100
    assert [entry["reach"] for entry in reach] == list(range(1, 31))
    assert [entry["size"] for entry in reach][:3] == [0, 0, 0] and reach[15]["size"] == 0 and reach[16]["size"] == 100
    assert reach[29]["size"] == 100
    assert set(reach[0]["quality"]["roc_curve"]) == {"tpr", "fpr"}
    roc = statistics["quality"]["roc_curve"]
    assert list(roc) == ["auc", "fpr", "tpr", "reach", "test_set_size", "test_set_positive_examples_size"]
    assert roc["auc"] == 1.0 and roc["test_set_size"] == 0


def statistics_of(qj, tmp_path, results):
    directory = tmp_path / "scored"
    directory.mkdir(exist_ok=True)
    scored_users = [{"model_name": "XGB", "results": results}] if results is not None else []
    (directory / "scored_users.json").write_text(json.dumps({"scored_users": scored_users}))
    qj.get_lookalike_audience_statistics(scored_users_dir=str(directory), output_dir=str(tmp_path))
    return read(tmp_path / "lookalike_audience.json")


@pytest.mark.parametrize("addressable, population, points", [(2949, 10000, 29), (3000, 10000, 30), (40, 10000, 0),
                                                              (0, 0, 0)])
def test_reach_points_without_roc(qj, tmp_path, addressable, population, points):
    statistics = statistics_of(qj, tmp_path, {
        "path": "x", "model_name": "XGB", "num_users": addressable + 5, "publisher_population_size": population,
        "seed_audience_size": 150, "model_quality": None, "num_audience_users_in_overlap": 5})
    assert len(statistics["filtered_audiences"]) == points
    assert statistics["quality"] is None
    assert all(entry["quality"] == {"roc_curve": None} for entry in statistics["filtered_audiences"])
    if points == 30:
        assert statistics["filtered_audiences"][-1]["size"] == 3000


def test_statistics_failures(qj, tmp_path):
    with pytest.raises(qj.MediaDcrError) as error:
        statistics_of(qj, tmp_path, None)
    assert error.value.safe_str() == "No output for scored users"
    (tmp_path / "scored" / "scored_users.json").write_text(json.dumps({"scored_users": [{}, {}]}))
    with pytest.raises(qj.MediaDcrError) as error:
        qj.get_lookalike_audience_statistics(scored_users_dir=str(tmp_path / "scored"), output_dir=str(tmp_path))
    assert error.value.safe_str() == "Unable to proceed with scored users originating from multiple model types"


# This build's training rows hold booleans (its indicator columns and the label): the Howso Engine
# takes them as nominal booleans and, while training, warns once per feature that it holds
# non-numeric values.
@pytest.mark.filterwarnings(r"ignore:Feature '[^']+' contains non-numeric values\.$:howso.client.exceptions.HowsoWarning")
def test_evaluation_run_and_report(qj, spark, scored, tmp_path):
    """Four model types for "A" (the real Howso Engine among them); "B" has too few seed users to
    train and contributes no instance; "C b" neither."""
    evaluation = qj.ModelEvaluationConfig([], [qj.ModelEvaluationRocCurve()])
    types = [qj.ModelType.XGB, qj.ModelType.LOGIT, qj.ModelType.KNN, qj.ModelType.HOWSO]
    qj.score_users_for_model_evaluation(output_dir=str(tmp_path / "evaluation"), ss=spark,
                                        overlap_dir=scored["overlap_dir"], training_data_dir=str(scored["training"]),
                                        model_evaluation_config=evaluation, model_types=types,
                                        temp_dir=str(tmp_path / "scratch"))
    quality = read(tmp_path / "evaluation" / "model_quality.json")["model_quality_by_audience_type"]
    assert list(quality) == ["A", "B", "C b"]
    assert list(quality["A"]) == ["XGB", "LOGIT", "KNN", "HOWSO"] and quality["B"] == {} == quality["C b"]
    for name, result in quality["A"].items():
        assert result["post_merge"]["roc_curve"]["data"]["auc"] == 1.0, name
    qj.retrieve_model_quality_report(output_dir=str(tmp_path / "report"), evaluation_dir=str(tmp_path / "evaluation"))
    report = read(tmp_path / "report" / "model_quality.json")
    assert report["version"] == "v0" and [model["name"] for model in report["models"]] == ["XGB", "LOGIT", "KNN", "HOWSO"]
    instance = report["models"][0]["instances"][0]
    assert instance["seed"] == {"audience_type": "A"} and instance["quality"]["test_set_size"] == 30
    assert set(instance["quality"]["roc_curve"]) == {"fpr", "tpr", "auc"}
    (tmp_path / "evaluation" / "model_quality.json").write_text(json.dumps(
        {"model_quality_by_audience_type": {"A": {"XGB": None}}}))
    with pytest.raises(qj.MediaDcrError) as error:
        qj.retrieve_model_quality_report(output_dir=str(tmp_path / "report"), evaluation_dir=str(tmp_path / "evaluation"))
    assert error.value.safe_str() == "No ROC statistics found in evaluation output"


def create(qj, spark, scored, tmp_path, target, *audiences, lookalike=False):
    request = qj.RequestedAudience.from_json(json.loads(world.payload(target, *audiences)))
    output = tmp_path / ("lal" if lookalike else "plain")
    qj.create_audience_user_list(ss=spark, requested_audience=request, overlap_path=scored["overlap"],
                                 demographics_path=scored["demographics"], segments_path=scored["segments"],
                                 relevant_users_path=scored["relevant"], output_dir=str(output),
                                 temp_dir=str(tmp_path / f"scratch-{target}-{lookalike}"),
                                 scored_users_dir=str(scored["scored"]) if lookalike else None)
    return output, request


def test_user_lists_and_estimates(qj, spark, scored, tmp_path):
    advertiser = world.advertiser("a", "A", status="published")
    output, request = create(qj, spark, scored, tmp_path, "a", advertiser)
    assert sorted(pd.read_parquet(output / "users.parquet")["user_id"]) == SEED_A
    assert (output / "users.metadata.json").read_text() == '{\n  "size": 150\n}'
    assert read(output / "users.dataset-metadata.json")["num_rows"] == 150
    documents = tmp_path / "audiences.json"
    documents.write_text(world.audiences_document(advertiser))
    qj.get_activated_audience(requested_audience=request, audience_user_list_path=str(output / "users.parquet"),
                              audiences_json_path=str(documents), require_is_published=True, ss=spark,
                              output_dir=str(tmp_path / "get"), temp_dir=str(tmp_path / "scratch"))
    assert sorted((tmp_path / "get" / "audience_users.csv").read_text().split()) == SEED_A
    for hidden, published, expected in ((False, True, 200), (True, True, None), (False, False, 200)):
        qj.estimate_audience_size(requested_audience=request, audience_user_list_metadata_path=str(output / "users.metadata.json"),
                                  audiences_json_path=str(documents) if published else "/nowhere", hide_absolute_values=hidden,
                                  require_is_published=published, output_dir=str(tmp_path / "estimate"))
        assert (tmp_path / "estimate" / "audience_size.json").read_text() == json.dumps({"audience_size": expected})
    documents.write_text(world.audiences_document(world.advertiser("a", "A", status="ready")))
    for call in (lambda: qj.estimate_audience_size(
            requested_audience=request, audience_user_list_metadata_path=str(output / "users.metadata.json"),
            audiences_json_path=str(documents), hide_absolute_values=False, require_is_published=True,
            output_dir=str(tmp_path / "estimate")),
                 lambda: qj.get_activated_audience(
            requested_audience=request, audience_user_list_path=str(output / "users.parquet"),
            audiences_json_path=str(documents), require_is_published=True, ss=spark, output_dir=str(tmp_path / "get2"))):
        with pytest.raises(qj.MediaDcrError) as error:
            call()
        assert error.value.safe_str() == "Requested audience 'a' does not match any existing audiences."
    assert not (tmp_path / "get2" / "timer_report.csv").exists()


@pytest.mark.parametrize("exclude, expected_seed_users", [(None, 30), (True, 0)])
def test_lookalike_user_list(qj, spark, scored, tmp_path, exclude, expected_seed_users):
    # 90 lookalike users of 300 either way (the top 90 are seed users; excluding them leaves the
    # 90 compensation users): reach 10 selects (0.1 / 0.3) x 90 = 30
    lookalike = world.lookalike("l", "a", 10, exclude=exclude)
    output, _ = create(qj, spark, scored, tmp_path, "l", world.advertiser("a", "A"), lookalike, lookalike=True)
    users = set(pd.read_parquet(output / "users.parquet")["user_id"])
    assert len(users) == 30 and len(users & world.SEED_A) == expected_seed_users
    output, _ = create(qj, spark, scored, tmp_path, "r", world.advertiser("a", "A"), lookalike,
                       world.rulebased("r", "l", filters=world.group("and", world.where("gender", "contains_any_of", "m"))),
                       lookalike=True)
    assert set(pd.read_parquet(output / "users.parquet")["user_id"]) <= users
