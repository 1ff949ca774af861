"""The package's first half in-process on one local Spark session: configuration, Spark settings,
noise, ingestion, relevant users, overlap statistics and insights, with hand-checked counts."""

import json
import os

import pyarrow as pa
import pyarrow.parquet as pq
import pytest

import mi_data as data


def write_parquet(path, columns: dict):
    pq.write_table(pa.table(columns), path)
    return str(path)


# --- configuration ------------------------------------------------------------------------------

def test_load_config(mdcr, tmp_path):
    path = tmp_path / "lm_dcr_config.json"
    path.write_text(data.config(enableInsights=False, hideAbsoluteValuesFromInsights=True))
    config = mdcr.load_config(str(path))
    assert (config.enable_lookalike, config.enable_insights, config.hide_absolute_values_from_insights) == (
        True, False, True)
    assert config.model_evaluation.pre_scope_merge == []
    assert [type(e) for e in config.model_evaluation.post_scope_merge] == [mdcr.ModelEvaluationRocCurve]

    path.write_text(data.config(modelEvaluation=None))
    assert mdcr.load_config(str(path)).model_evaluation is None
    path.write_text(data.config(modelEvaluation={"preScopeMerge": ["JACCARD"], "postScopeMerge": ["roc_curve"]}))
    with pytest.raises(mdcr.MediaDcrError, match="^Unsupported evaluation type: roc_curve$"):
        mdcr.load_config(str(path))
    missing = str(tmp_path / "absent.json")
    with pytest.raises(mdcr.MediaDcrError) as raised:
        mdcr.load_config(missing)
    assert raised.value.safe_message == f"Cannot load config from path '{missing}' as it does not exist"


# --- Spark settings -----------------------------------------------------------------------------

@pytest.fixture
def machine(mdcr, monkeypatch, tmp_path):
    """A cgroup memory file the test fills, and two processors."""
    limit = tmp_path / "memory.max"
    monkeypatch.setattr(mdcr.utils, "_CGROUP_MEMORY_FILES", (str(limit), str(tmp_path / "v1")))
    monkeypatch.setattr(os, "cpu_count", lambda: 2)
    monkeypatch.setattr(os, "sched_getaffinity", lambda pid: {0, 1})
    return limit


def test_spark_config(mdcr, machine, tmp_path, capsys):
    GIB, MIB = 1024**3, 1024**2
    machine.write_text(f"{3 * GIB}\n")
    big = tmp_path / "big.csv"
    with open(big, "wb") as sparse:
        sparse.truncate(100 * MIB)
    # target: 0.5 x 2 GiB / 6 = 170 MiB, halved to 85 MiB and 42.5 MiB (still >= 32 MiB): 3 parts
    assert mdcr.utils.get_spark_config([str(big), str(tmp_path / "absent")]) == [
        ("spark.sql.shuffle.partitions", "3"), ("spark.default.parallelism", "3"),
        ("spark.driver.cores", "2"), ("spark.driver.memory", str(2 * GIB))]
    empty = tmp_path / "empty.csv"
    empty.write_text("")
    assert mdcr.utils.get_spark_config([str(empty)], heap_size_extra_room=None)[0] == (
        "spark.sql.shuffle.partitions", "200")
    assert mdcr.utils.get_spark_config([], heap_size_extra_room=None)[3] == (
        "spark.driver.memory", str(3 * GIB - 512 * MIB))
    machine.unlink()
    assert mdcr.utils.get_spark_config([])[3] == ("spark.driver.memory", str(3 * GIB))
    assert "Unable to determine available memory from cgroup, assuming 4G" in capsys.readouterr().out


def test_parquet_size_is_uncompressed_column_data(mdcr, tmp_path):
    directory = tmp_path / "t.parquet"
    directory.mkdir()
    (directory / "scope=s1").mkdir()
    parts = [directory / "part-0.parquet", directory / "scope=s1" / "part-1.parquet"]
    write_parquet(parts[0], {"x": [f"{i:0>100}" for i in range(100)], "y": list(range(100))})
    write_parquet(parts[1], {"x": ["b"] * 10, "y": list(range(10))})
    (directory / "_SUCCESS").write_text("x" * 10**6)
    expected = 0
    for part in parts:
        metadata = pq.ParquetFile(part).metadata
        expected += sum(metadata.row_group(0).column(c).total_uncompressed_size for c in range(2))
    assert mdcr.utils.data_size(str(directory)) == expected


# --- noise --------------------------------------------------------------------------------------

def test_noise_seed_from_result_hash(mdcr, monkeypatch):
    monkeypatch.setenv("RESULT_HASH_HASH", "0badcafe" + "ff" * 28)
    assert mdcr.utils.noise_seed(required=True) == 0xFECAAD0B == data.seed_of(data.SEED_HEX)
    first = mdcr.utils.Noise(True, mdcr.utils.noise_seed(required=True))
    second = mdcr.utils.Noise(True, mdcr.utils.noise_seed(required=True))
    values = [first(100) for _ in range(20)]
    assert values == [second(100) for _ in range(20)] == data.noisy([100] * 20)
    assert len(set(values)) > 5 and all(value >= 0 for value in values)
    assert mdcr.utils.Noise(True, 1)(0) >= 0 and mdcr.utils.Noise(False, 1)(17) == 17

    monkeypatch.delenv("RESULT_HASH_HASH")
    assert mdcr.utils.noise_seed(required=False) is None
    with pytest.raises(RuntimeError, match="RESULT_HASH_HASH is not set"):
        mdcr.utils.noise_seed(required=True)


# --- ingestion and relevant users ---------------------------------------------------------------

def test_ingestion_of_embeddings(mdcr, spark, tmp_path):
    source = tmp_path / "embeddings"
    source.write_text("u1,s1,0.5,1,-2\nu1,s2,1,1,1\nu2,s1,0,0,0\nu1,s1,0.5,1,-2\n")
    mdcr.ingest_embeddings(output_dir=str(tmp_path / "out"), ss=spark, csv_path=str(source), temp_dir=str(tmp_path / "scratch"))
    table = pq.read_table(tmp_path / "out" / "embeddings.parquet")
    assert table.schema.names == ["user_id", "scope", "e0", "e1", "e2"]
    assert table.schema.field("e2").type == pa.float64()
    assert table.num_rows == 4
    users = mdcr.relevant_users.relevant_users(spark, None, str(tmp_path / "out" / "embeddings.parquet"))
    assert sorted(tuple(row) for row in users.collect()) == [("u1", "s1"), ("u1", "s2"), ("u2", "s1")]

    for content, message in (("", "Unable to determine number of embeddings"),
                             ("u1,s1\n", "Number of embeddings cannot be zero")):
        source.write_text(content)
        with pytest.raises(mdcr.MediaDcrError, match=f"^{message}$"):
            mdcr.ingest_embeddings(output_dir=str(tmp_path / "out2"), ss=spark, csv_path=str(source),
                                   temp_dir=str(tmp_path / "scratch"))
    with pytest.raises(mdcr.MediaDcrError, match="^Computing the population of publisher users requires "
                                                 "either segments or embeddings information$"):
        mdcr.compute_relevant_users(output_dir=str(tmp_path / "out3"), ss=spark, segments_path=None,
                                    embeddings_path=None, temp_dir=str(tmp_path / "scratch"))


# --- overlap ------------------------------------------------------------------------------------

@pytest.fixture
def overlap_inputs(tmp_path):
    """120 publisher users matched to audience "X" (one of them through two matching ids), "Y"
    with no match; "X" has 130 advertiser rows."""
    matching = write_parquet(tmp_path / "matching.parquet", {
        "user_id": [f"u{i}" for i in range(150)] + ["u0"],
        "matching_id": [f"m{i}" for i in range(150)] + ["m0b"]})
    audiences = write_parquet(tmp_path / "audiences.parquet", {
        "matching_id": [f"m{i}" for i in range(119)] + ["m0b", "m119"] + [f"z{i}" for i in range(9)] + ["y"],
        "audience_type": ["X"] * 130 + ["Y"]})
    return matching, audiences


def run_overlap(mdcr, spark, tmp_path, inputs, name, minimum=150, noise=False, hide=False):
    out = tmp_path / name
    mdcr.overlap_basic(ss=spark, matching_path=inputs[0], audiences_path=inputs[1],
                       min_overlap_size_in_statistics=minimum, output_dir=str(out), temp_dir=str(tmp_path / "s"),
                       add_noise=noise, hide_absolute_values_from_insights=hide)
    statistics = [tuple(row.values()) for row in pq.read_table(out / "overlap_statistics.parquet").to_pylist()]
    return out, statistics, json.loads((out / "overlap.json").read_text())


def test_overlap_counts_thresholds_and_hiding(mdcr, spark, tmp_path, overlap_inputs):
    out, statistics, document = run_overlap(mdcr, spark, tmp_path, overlap_inputs, "exact")
    # 120 matched users are below the minimum of 150: reported as 0, the advertiser size stays.
    assert statistics == [("X", 130, 0), ("Y", 1, 0)]
    assert document == {"overlap_statistics": [{"audience_type": "X", "advertiser_size": 130, "overlap_size": 0},
                                               {"audience_type": "Y", "advertiser_size": 1, "overlap_size": 0}]}
    pairs = pq.read_table(out / "overlap.parquet").to_pylist()
    assert len(pairs) == 120 and {"user_id": "u0", "audience_type": "X", "matching_id": "m0"} in pairs
    _, statistics, document = run_overlap(mdcr, spark, tmp_path, overlap_inputs, "low", minimum=100, hide=True)
    assert statistics == [("X", 130, 120), ("Y", 1, 0)]
    assert document == {"overlap_statistics": [{"audience_type": "X"}, {"audience_type": "Y"}]}


def test_overlap_noise_is_seeded_from_the_task(mdcr, spark, tmp_path, overlap_inputs, monkeypatch):
    monkeypatch.setenv("RESULT_HASH_HASH", data.SEED_HEX)
    _, first, _ = run_overlap(mdcr, spark, tmp_path, overlap_inputs, "n1", minimum=0, noise=True)
    _, second, _ = run_overlap(mdcr, spark, tmp_path, overlap_inputs, "n2", minimum=0, noise=True)
    expected = data.noisy([130, 120, 1, 0])
    assert first == second == [("X", expected[0], expected[1]), ("Y", expected[2], expected[3])]
    monkeypatch.delenv("RESULT_HASH_HASH")
    _, unseeded, _ = run_overlap(mdcr, spark, tmp_path, overlap_inputs, "n3", minimum=0, noise=True)
    assert [row[0] for row in unseeded] == ["X", "Y"]


# --- insights -----------------------------------------------------------------------------------

@pytest.fixture
def insights_inputs(tmp_path):
    """Ten users; u1..u5 "sports", u1 and u6..u8 "news", u9 "N/A", u10 no segment. Audience "X"
    matches u1, u2, u3, u4, u6; "Y" only u7; "Z" nobody."""
    relevant = write_parquet(tmp_path / "relevant.parquet", {
        "user_id": [f"u{i}" for i in range(1, 11)], "scope": ["NO_SCOPE"] * 10})
    segments = write_parquet(tmp_path / "segments.parquet", {
        "user_id": ["u1", "u2", "u3", "u4", "u5", "u1", "u6", "u7", "u8", "u9"],
        "segment": ["sports"] * 5 + ["news"] * 4 + ["N/A"]})
    overlap = write_parquet(tmp_path / "overlap.parquet", {
        "user_id": ["u1", "u2", "u3", "u4", "u6", "u7"], "audience_type": ["X"] * 5 + ["Y"],
        "matching_id": ["m"] * 6})
    audiences = write_parquet(tmp_path / "audiences.parquet", {
        "matching_id": ["m1", "m2", "m3"], "audience_type": ["X", "Y", "Z"]})
    demographics = write_parquet(tmp_path / "demographics.parquet", {
        "user_id": ["u1", "u2", "u6"], "age": ["30", None, "30"], "gender": ["f", "m", None]})
    return {"segments_path": segments, "relevant_users_path": relevant, "overlap_path": overlap,
            "matching_path": overlap, "audiences_path": audiences}, demographics


def run_insights(mdcr, spark, tmp_path, inputs, name, **options):
    settings = {"min_postmatch_postround_segment_size": 2, "min_overlap_size_in_statistics": 3,
                "round_floats_to": 3, "add_noise": False, **options}
    mdcr.compute_data_insights(**inputs, ss=spark, output_dir=str(tmp_path / name), temp_dir=str(tmp_path / "s"),
                               **settings)
    return json.loads((tmp_path / name / "segments.json").read_text())


def test_insights_shares_and_affinity(mdcr, spark, tmp_path, insights_inputs, monkeypatch):
    monkeypatch.setenv("RESULT_HASH_HASH", data.SEED_HEX)
    inputs, _ = insights_inputs
    cached = spark.sparkContext._jsc.getPersistentRDDs().size()
    document = run_insights(mdcr, spark, tmp_path, inputs, "plain")
    # What the step caches, it releases: the caller's session holds no more data than before.
    assert spark.sparkContext._jsc.getPersistentRDDs().size() == cached
    assert document["total_publisher"] == 10
    assert [audience["audience_type"] for audience in document["audiences"]] == ["X", "Y", "Z"]
    (x,) = document["audiences"][0]["aggregations"]
    assert x["aggregation"] == [{"column": "interest", "possible_values": ["news", "sports"]}]
    assert x["columns"] == ["interest", "affinity_ratio", "share_in_overlap", "share_in_addressable_audience",
                            "addressable_audience_size", "count_users_overlap"]
    # news: 2 of X's 5 matched users, 4 of 10 publisher users; sports: 4 of 5, 5 of 10
    assert x["rows"] == [["news", 1.0, 0.4, 0.4, 4, 2], ["sports", 1.6, 0.8, 0.5, 5, 4]]
    # Y has one matched user, below the minimum overlap of 3; Z none.
    assert [audience["aggregations"][0]["rows"] for audience in document["audiences"][1:]] == [[], []]

    # A segment with fewer matched users than the minimum segment size has no row.
    document = run_insights(mdcr, spark, tmp_path, inputs, "min3", min_postmatch_postround_segment_size=3)
    assert document["audiences"][0]["aggregations"][0]["rows"] == [["sports", 1.6, 0.8, 0.5, 5, 4]]

    # Kept N/A segments count as a value of their own; hidden absolute values drop the sizes.
    document = run_insights(mdcr, spark, tmp_path, inputs, "hidden", drop_na_segments=False,
                            hide_absolute_values_from_insights=True, min_postmatch_postround_segment_size=0)
    assert list(document) == ["audiences"]
    (x,) = document["audiences"][0]["aggregations"]
    assert x["columns"] == ["interest", "affinity_ratio", "share_in_overlap", "share_in_addressable_audience"]
    assert x["aggregation"][0]["possible_values"] == ["N/A", "news", "sports"]
    assert x["rows"] == [["news", 1.0, 0.4, 0.4], ["sports", 1.6, 0.8, 0.5]]


def test_insights_list_an_audience_without_type_last(mdcr, spark, tmp_path, insights_inputs, monkeypatch):
    """Advertiser rows without an audience type form one audience of their own, listed after the
    others (as in the overlap statistics) with its own rows; the other audiences keep theirs."""
    monkeypatch.setenv("RESULT_HASH_HASH", data.SEED_HEX)
    inputs, _ = insights_inputs
    overlap = pq.read_table(inputs["overlap_path"]).to_pydict()
    audiences = pq.read_table(inputs["audiences_path"]).to_pydict()
    untyped = {
        "overlap_path": write_parquet(tmp_path / "overlap_untyped.parquet", {
            "user_id": overlap["user_id"] + ["u1", "u2", "u5"],
            "audience_type": overlap["audience_type"] + [None] * 3,
            "matching_id": overlap["matching_id"] + ["n"] * 3}),
        "audiences_path": write_parquet(tmp_path / "audiences_untyped.parquet", {
            "matching_id": audiences["matching_id"] + ["n1", "n2"],
            "audience_type": audiences["audience_type"] + [None, None]}),
    }
    document = run_insights(mdcr, spark, tmp_path, {**inputs, **untyped}, "untyped")
    assert [audience["audience_type"] for audience in document["audiences"]] == ["X", "Y", "Z", None]
    # X as without the untyped rows; the untyped audience: sports 3 of its 3 users, news 1 (below 2)
    assert document["audiences"][0]["aggregations"][0]["rows"] == [["news", 1.0, 0.4, 0.4, 4, 2],
                                                                   ["sports", 1.6, 0.8, 0.5, 5, 4]]
    (untyped_rows,) = [a["rows"] for a in document["audiences"][3]["aggregations"]]
    assert untyped_rows == [["sports", 2.0, 1.0, 0.5, 5, 3]]


def test_insights_without_audiences(mdcr, spark, tmp_path, insights_inputs, monkeypatch):
    """An audiences dataset of zero rows (and so no overlap) has no audience types to report."""
    monkeypatch.setenv("RESULT_HASH_HASH", data.SEED_HEX)
    inputs, _ = insights_inputs
    text = lambda *names: pa.table({name: pa.array([], pa.string()) for name in names})
    pq.write_table(text("user_id", "audience_type", "matching_id"), tmp_path / "no_overlap.parquet")
    pq.write_table(text("matching_id", "audience_type"), tmp_path / "no_audiences.parquet")
    document = run_insights(mdcr, spark, tmp_path, {**inputs, "overlap_path": str(tmp_path / "no_overlap.parquet"),
                                                    "audiences_path": str(tmp_path / "no_audiences.parquet")}, "none")
    assert document == {"total_publisher": 10, "audiences": []}


def test_insights_with_demographics_and_noise(mdcr, spark, tmp_path, insights_inputs, monkeypatch):
    inputs, demographics = insights_inputs
    monkeypatch.setenv("RESULT_HASH_HASH", data.SEED_HEX)
    first = run_insights(mdcr, spark, tmp_path, inputs, "d1", demographics_path=demographics, add_noise=True,
                         min_postmatch_postround_segment_size=0, min_overlap_size_in_statistics=0)
    second = run_insights(mdcr, spark, tmp_path, inputs, "d2", demographics_path=demographics, add_noise=True,
                          min_postmatch_postround_segment_size=0, min_overlap_size_in_statistics=0)
    strip = lambda document: [[{k: v for k, v in a.items() if k != "id"} for a in audience["aggregations"]]
                              for audience in document["audiences"]]
    assert strip(first) == strip(second)
    assert first["total_publisher"] == data.noisy([10])[0]
    aggregations = first["audiences"][0]["aggregations"]
    assert [[c["column"] for c in a["aggregation"]] for a in aggregations] == [
        ["interest"], ["age"], ["gender"], ["interest", "age"], ["interest", "gender"], ["age", "gender"]]
    assert aggregations[1]["aggregation"] == [{"column": "age", "possible_values": ["30", "N/A"]}]
    assert aggregations[2]["aggregation"] == [{"column": "gender", "possible_values": ["N/A", "f", "m"]}]

    monkeypatch.delenv("RESULT_HASH_HASH")
    with pytest.raises(RuntimeError, match="RESULT_HASH_HASH is not set"):
        run_insights(mdcr, spark, tmp_path, inputs, "unseeded")


def test_insights_noise_is_drawn_in_order_and_a_user_without_id_counts(mdcr, spark, tmp_path, insights_inputs,
                                                                       monkeypatch):
    """Noise is drawn for the total, the matched users per type, then per grouping the publisher
    counts and the overlap counts, each in the order of their values; a relevant row without a
    user id is one more user in the total (and in no segment's distinct users)."""
    monkeypatch.setenv("RESULT_HASH_HASH", data.SEED_HEX)
    inputs, _ = insights_inputs
    relevant = pq.read_table(inputs["relevant_users_path"]).to_pydict()
    with_null = write_parquet(tmp_path / "relevant_null.parquet", {
        "user_id": relevant["user_id"] + [None], "scope": relevant["scope"] + ["NO_SCOPE"]})
    document = run_insights(mdcr, spark, tmp_path, {**inputs, "relevant_users_path": with_null}, "ordered",
                            add_noise=True, min_postmatch_postround_segment_size=0, min_overlap_size_in_statistics=0)
    # total 11; matched X 5, Y 1; distinct users per interest N/A 2 (u9, u10), news 4, sports 5;
    # overlap (X, news) 2, (X, sports) 4, (Y, news) 1
    total, _, _, _, news, sports, x_news, x_sports, y_news = data.noisy([11, 5, 1, 2, 4, 5, 2, 4, 1])
    assert document["total_publisher"] == total
    rows = [[row[0], *row[-2:]] for audience in document["audiences"][:2]
            for row in audience["aggregations"][0]["rows"]]
    assert rows == [["news", news, x_news], ["sports", sports, x_sports], ["news", news, y_news]]
