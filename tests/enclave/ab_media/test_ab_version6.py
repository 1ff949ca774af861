"""The version 6 build of the package: indicator columns as 16-bit integers, the segmentation's
leaves keeping their id columns with a union by position and plain errors, the settings file
exporting the debug switch, and the Spark session's partitions sized from its input files."""

import json
import os

import pandas as pd
import pytest

import ab_world as world
from ab_enclave import import_package, write_table


@pytest.fixture(scope="module")
def qj6(tmp_path_factory):
    return import_package(tmp_path_factory.mktemp("ab_package_v6"), 6)


def test_settings_export_the_debug_switch(qj6, tmp_path, monkeypatch):
    monkeypatch.delenv("QJ_ENABLE_DEBUG_MODE", raising=False)
    document = {"modelEvaluation": None, "enableDebugMode": True, "enableRemarketing": False, "enableInsights": False,
                "enableLookalikeAudiences": False, "enableHideAbsoluteAudienceSizes": False,
                "enableRuleBasedAudiences": False}
    (tmp_path / "config.json").write_text(json.dumps(document))
    qj6.load_config(str(tmp_path / "config.json"))
    assert os.environ["QJ_ENABLE_DEBUG_MODE"] == "true"
    assert qj6.get_logger().level == 10


def test_partition_count(qj6, tmp_path):
    spark = qj6.spark
    assert spark.partition_count([], 8 * 2**30, 8) == 200
    assert spark.partition_count([str(tmp_path / "missing.parquet")], 8 * 2**30, 8) == 200
    table = tmp_path / "t.parquet"
    table.mkdir()
    (tmp_path / "t.dataset-metadata.json").write_text(json.dumps({"file_size_bytes": 3 * 2**30, "file_type": "parquet",
                                                                    "num_rows": 1}))
    # 8 GiB and 8 processors start at 170 MiB; 3 GiB makes 18 such partitions, fewer than 24 (3 per
    # processor), so the target is halved to 85 MiB: 37 partitions
    assert spark.partition_count([str(table)], 8 * 2**30, 8) == 37
    report = tmp_path / "v" / "dataset.csv"
    report.parent.mkdir()
    report.write_text("x")
    (report.parent / "validation-report.json").write_text(json.dumps({"report": {"originalFileSizeBytes": 100 * 2**20}}))
    assert spark.partition_count([str(tmp_path / "v" / "*.csv")], 8 * 2**30, 8) == 3  # 170 -> 85 -> 42.5 MiB


def test_segmentation_differences(qj6, spark):
    overlap = spark.createDataFrame([("u1", "A", "m1", "f"), ("u2", "B", "m2", "m")],
                                    "user_id string, audience_type string, matching_id string, gender string")
    users = spark.createDataFrame([("u1", "NO_SCOPE", "f"), ("u3", "NO_SCOPE", "m")], "user_id string, scope string, gender string")
    leaves = qj6.LeafDatasets(overlap, users)
    assert qj6.AdvertiserAudienceLeaf("A").evaluate(leaves).columns == ["user_id", "matching_id", "gender"]
    assert qj6.AllPublisherUsersLeaf().evaluate(leaves).columns == ["user_id", "scope", "gender"]
    union = qj6.CombineNode(qj6.CombinatorOp.UNION, qj6.AdvertiserAudienceLeaf("A"), qj6.AllPublisherUsersLeaf())
    assert sorted(row[0] for row in union.evaluate(leaves).collect()) == ["u1", "u1", "u3"]
    request = qj6.RequestedAudience.from_json(json.loads(world.payload(
        "r", world.advertiser("a", "A"), world.rulebased("r", "a", combine=[
            {"source_ref": "a", "operator": "union"}, {"source_ref": "a", "operator": "diff"}]))))
    with pytest.raises(ValueError) as error:
        qj6.create_segmentation_graph("r", request.audiences_by_id())
    assert not isinstance(error.value, qj6.MediaDcrError)
    assert str(error.value) == "If the first combinator is 'CombinatorOp.UNION', any subsequent one cannot be 'CombinatorOp.DIFF'"


def test_union_with_all_publisher_users_lists_each_user_once(qj6, spark):
    """The leaves keep "matching_id" and "scope" and the union goes by position, so its rows differ
    for the same user; the list still holds each user once."""
    overlap = spark.createDataFrame([("u1", "A", "m1"), ("u2", "A", "m2")],
                                    "user_id string, audience_type string, matching_id string")
    users = spark.createDataFrame([("u1", "s1"), ("u1", "s2"), ("u2", "s1"), ("u3", "s1")], "user_id string, scope string")
    request = qj6.RequestedAudience.from_json(json.loads(world.payload(
        "r", world.advertiser("a", "A"),
        world.rulebased("r", "a", combine=[{"source_ref": "ALL_PUBLISHER_USERS", "operator": "union"}]))))
    graph = qj6.create_segmentation_graph("r", request.audiences_by_id())
    users = graph.run(qj6.LeafDatasets(overlap, users)).collect()
    assert sorted(row["user_id"] for row in users) == ["u1", "u2", "u3"]


def test_training_data_and_scores_use_integer_indicators(qj6, spark, tmp_path):
    paths = {name: str(write_table(tmp_path / name / "dataset.parquet", getattr(world, name)()))
             for name in ("matching", "segments", "audiences")}
    qj6.compute_relevant_users(output_dir=str(tmp_path / "relevant"), ss=spark, matching_path=paths["matching"],
                               segments_path=paths["segments"], temp_dir=str(tmp_path / "scratch"))
    qj6.overlap_basic(ss=spark, matching_path=paths["matching"], audiences_path=paths["audiences"],
                      output_dir=str(tmp_path / "overlap"), temp_dir=str(tmp_path / "scratch"), add_noise=False)
    qj6.prepare_training_data(temp_dir=str(tmp_path / "scratch"), output_dir=str(tmp_path / "training"), ss=spark,
                              relevant_users_path=str(tmp_path / "relevant" / "relevant_users.parquet"),
                              segments_path=paths["segments"], matching_path=paths["matching"],
                              overlap_dir=str(tmp_path / "overlap"))
    table = pd.read_parquet(tmp_path / "training" / "training_data.parquet").set_index("user_id")
    assert str(table["s_0"].dtype) == "int16" and str(table["matchable"].dtype) == "int16"
    assert table.loc["p000", ["s_0", "s_1"]].tolist() == [1, 1] and table.loc["p299", ["s_0", "s_1"]].tolist() == [1, 0]
    seed = write_table(tmp_path / "seed.parquet", {"user_id": sorted(world.SEED_A)})
    qj6.score_users(output_dir=str(tmp_path / "scored"), ss=spark, seed_audience_path=str(seed),
                    training_data_dir=str(tmp_path / "training"), temp_dir=str(tmp_path / "scratch"))
    results = json.loads((tmp_path / "scored" / "scored_users.json").read_text())["scored_users"][0]["results"]
    assert (results["num_users"], results["num_audience_users_in_overlap"], results["model_quality"]) == (180, 90, None)
    users = pd.read_parquet(tmp_path / "scored" / results["path"])
    assert str(users["in_overlap"].dtype) == "int16" and users["in_overlap"].sum() == 90
    request = qj6.RequestedAudience.from_json(json.loads(world.payload("l", world.lookalike("l", "a", 10))))
    kept = qj6.load_scored_users(spark, request, str(tmp_path / "scored"), str(tmp_path / "scratch"))
    assert kept.columns == ["user_id", "score", "in_overlap"] and kept.count() == 90
