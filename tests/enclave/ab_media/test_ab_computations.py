"""Every package entry point on the small world of `ab_world`, in this process with one shared Spark
session, against results worked out by hand (noise off where exact values are checked)."""

import csv
import json
from pathlib import Path

import pandas as pd
import pytest

import ab_world as world
from ab_enclave import write_table


def read(path):
    return json.loads(Path(path).read_text())


@pytest.fixture(scope="module")
def data(tmp_path_factory):
    base = tmp_path_factory.mktemp("ab_world")
    paths = {name: str(write_table(base / name / "dataset.parquet", getattr(world, name)()))
             for name in ("matching", "segments", "demographics", "audiences")}
    paths["base"] = base
    return paths


@pytest.fixture(scope="module")
def prepared(qj, spark, data):
    """Relevant users and the overlap (without noise)."""
    base = data["base"]
    qj.compute_relevant_users(output_dir=str(base / "relevant"), ss=spark, matching_path=data["matching"],
                              segments_path=data["segments"], temp_dir=str(base / "scratch"))
    qj.overlap_basic(ss=spark, matching_path=data["matching"], audiences_path=data["audiences"],
                     output_dir=str(base / "overlap"), temp_dir=str(base / "scratch"), add_noise=False)
    return {**data, "relevant": str(base / "relevant" / "relevant_users.parquet"), "overlap_dir": str(base / "overlap"),
            "overlap": str(base / "overlap" / "overlap.parquet")}


def test_overlap(prepared):
    metadata = read(Path(prepared["overlap_dir"]) / "overlap.metadata.json")
    assert metadata == {"audiences": {
        "A": {"advertiser_count": 150, "overlap_count": 150, "advertiser_count_noised": 150,
              "advertiser_count_noised_rounded": 200, "overlap_count_noised": 150, "overlap_count_noised_rounded": 200},
        "B": {"advertiser_count": 60, "overlap_count": 50, "advertiser_count_noised": 60,
              "advertiser_count_noised_rounded": 100, "overlap_count_noised": 50, "overlap_count_noised_rounded": 0},
        "C b": {"advertiser_count": 2, "overlap_count": 2, "advertiser_count_noised": 2,
                "advertiser_count_noised_rounded": 0, "overlap_count_noised": 2, "overlap_count_noised_rounded": 0},
    }}
    overlap = pd.read_parquet(prepared["overlap"])
    assert list(overlap.columns) == ["user_id", "audience_type", "matching_id"]
    assert len(overlap) == 202 and overlap.groupby("audience_type").size().to_dict() == {"A": 150, "B": 50, "C b": 2}
    assert read(Path(prepared["overlap_dir"]) / "overlap.dataset-metadata.json")["num_rows"] == 202
    assert (Path(prepared["overlap_dir"]) / "timer_report.csv").exists()


def test_overlap_keeps_the_smallest_matching_id_and_noise_stays_below_the_audience(qj, spark, tmp_path, monkeypatch):
    monkeypatch.setenv("RESULT_HASH_HASH", "0a0b0c0d")
    matching = write_table(tmp_path / "m.parquet", {"user_id": ["u1", "u1", "u2"], "matching_id": ["z", "b", "c"]})
    audiences = write_table(tmp_path / "a.parquet", {"matching_id": ["z", "b", "c", "q"] + [f"x{i}" for i in range(146)],
                                                     "audience_type": ["T"] * 4 + ["U"] * 146})
    qj.overlap_basic(ss=spark, matching_path=str(matching), audiences_path=str(audiences),
                     output_dir=str(tmp_path / "out"), temp_dir=str(tmp_path / "scratch"), add_noise=True)
    overlap = pd.read_parquet(tmp_path / "out" / "overlap.parquet").sort_values("user_id")
    assert overlap.values.tolist() == [["u1", "T", "b"], ["u2", "T", "c"]]
    counts = read(tmp_path / "out" / "overlap.metadata.json")["audiences"]
    assert counts["U"]["overlap_count"] == 0 and counts["U"]["overlap_count_noised"] == 0
    for entry in counts.values():
        assert round(0.8 * entry["advertiser_count"]) <= entry["advertiser_count_noised"] <= round(1.2 * entry["advertiser_count"])
        assert entry["overlap_count_noised_rounded"] <= entry["advertiser_count_noised_rounded"]


@pytest.mark.parametrize("types", [
    ["T", None, "U", None, "T", "U", "T", None],  # rows without a type beside typed ones
    [None, None, None, None, None, None, None, None],  # no row has a type
])
def test_overlap_leaves_rows_without_an_audience_type_out_of_the_counts(qj, spark, tmp_path, types):
    # Messy advertiser data: ids that match no user, a user reached through two ids, a matched id
    # without a type, a row twice.
    matching = pd.DataFrame({"user_id": ["u1", "u1", "u2", "u3"], "matching_id": ["a", "b", "c", "d"]})
    audiences = pd.DataFrame({"matching_id": ["a", "a", "b", "c", "d", "x", "b", "y"], "audience_type": types})
    matching_path = write_table(tmp_path / "m.parquet", matching.to_dict("list"))
    audiences_path = write_table(tmp_path / "a.parquet", audiences.to_dict("list"))
    qj.overlap_basic(ss=spark, matching_path=str(matching_path), audiences_path=str(audiences_path),
                     output_dir=str(tmp_path / "out"), temp_dir=str(tmp_path / "scratch"), add_noise=False)

    joined = matching.merge(audiences, on="matching_id")
    advertiser = audiences.groupby("audience_type").size()  # groups only rows with a type
    overlap = joined.groupby("audience_type")["user_id"].nunique()
    counts = read(tmp_path / "out" / "overlap.metadata.json")["audiences"]
    assert list(counts) == sorted(advertiser.index)
    assert {t: (c["advertiser_count"], c["overlap_count"]) for t, c in counts.items()} == {
        t: (int(advertiser[t]), int(overlap.get(t, 0))) for t in advertiser.index}
    # The matched table itself keeps every matched pair, the ones without a type included.
    expected = (joined.groupby(["user_id", "audience_type"], dropna=False)["matching_id"].min().reset_index()
                .fillna("-").sort_values(["user_id", "audience_type"]).values.tolist())
    got = pd.read_parquet(tmp_path / "out" / "overlap.parquet").fillna("-").sort_values(["user_id", "audience_type"])
    assert got.values.tolist() == expected
    qj.overlap_statistics(output_dir=str(tmp_path / "statistics"), overlap_dir=str(tmp_path / "out"),
                          hide_absolute_values_from_insights=False)
    assert read(tmp_path / "statistics" / "overlap.json") == {"overlap_statistics": []}


def test_overlap_statistics(qj, prepared, tmp_path):
    for hidden, sizes in ((False, (200, 200)), (True, (None, None))):
        qj.overlap_statistics(output_dir=str(tmp_path), overlap_dir=prepared["overlap_dir"],
                              hide_absolute_values_from_insights=hidden)
        assert (tmp_path / "overlap.json").read_text() == json.dumps({"overlap_statistics": [
            {"audience_type": "A", "overlap_size": sizes[0], "advertiser_size": sizes[1]}]})


def test_relevant_users(qj, spark, prepared, tmp_path):
    relevant = pd.read_parquet(prepared["relevant"])
    assert len(relevant) == 300 and set(relevant["scope"]) == {"NO_SCOPE"}
    embeddings = write_table(tmp_path / "e.parquet", {"user_id": ["u1", "u1", "u2"], "scope": ["s1", "s2", "s1"],
                                                      "e0": ["1", "2", "3"]})
    for embeddings_path, segments_path, expected in (
            (str(embeddings), prepared["segments"], [["u1", "s1"], ["u1", "s2"], ["u2", "s1"]]),
            (None, None, [[user, "NO_SCOPE"] for user in world.USERS])):
        out = tmp_path / f"out{len(expected)}"
        qj.compute_relevant_users(output_dir=str(out), ss=spark, matching_path=prepared["matching"],
                                  segments_path=segments_path, embeddings_path=embeddings_path, temp_dir=str(tmp_path))
        rows = pd.read_parquet(out / "relevant_users.parquet").sort_values(["user_id", "scope"]).values.tolist()
        assert rows == expected


def test_data_attributes(qj, spark, prepared, tmp_path):
    qj.get_data_attributes(ss=spark, demographics_path=prepared["demographics"], segments_path=prepared["segments"],
                           output_dir=str(tmp_path))
    single = ["contains_any_of", "contains_none_of", "empty", "not_empty"]
    assert (tmp_path / "attributes.json").read_text() == json.dumps({"attributes": {
        "age": {"values": ["18-24", "25-34", None], "value_type": "NUMERIC_RANGE", "filters": single},
        "gender": {"values": ["f", "m", None], "value_type": "CATEGORICAL", "filters": single},
        "segments": {"values": ["news", "sport"], "value_type": "CATEGORICAL", "filters": ["contains_all_of", *single]},
    }})
    qj.get_data_attributes(ss=spark, demographics_path=str(tmp_path / "none"), segments_path=str(tmp_path / "none"),
                           output_dir=str(tmp_path))
    assert read(tmp_path / "attributes.json") == {"attributes": {}}


def test_ingest_embeddings(qj, spark, tmp_path):
    source = tmp_path / "embeddings"
    source.write_text('u1,s1,0.5,1\n"u,2",s2,-1,2.25\n')
    qj.ingest_embeddings(output_dir=str(tmp_path / "out"), ss=spark, csv_path=str(source), temp_dir=str(tmp_path))
    table = pd.read_parquet(tmp_path / "out" / "embeddings.parquet").sort_values("user_id")
    assert list(table.columns) == ["user_id", "scope", "e0", "e1"]
    assert table.values.tolist() == [["u,2", "s2", -1.0, 2.25], ["u1", "s1", 0.5, 1.0]]
    assert read(tmp_path / "out" / "embeddings.dataset-metadata.json")["num_rows"] == 2


def test_insights(qj, spark, prepared, tmp_path):
    result = qj.compute_data_insights(
        segments_path=prepared["segments"], relevant_users_path=prepared["relevant"], overlap_path=prepared["overlap"],
        matching_path=prepared["matching"], ss=spark, demographics_path=prepared["demographics"],
        output_dir=str(tmp_path), temp_dir=str(tmp_path / "scratch"), add_noise=False)
    assert result == {}
    document = read(tmp_path / "segments.json")
    assert document["total_publisher"] == 300
    assert [entry["audience_type"] for entry in document["audiences"]] == ["A", "B", "C b"]
    a = {tuple(record["columns"][:-4]): record for record in document["audiences"][0]["aggregations"]}
    assert list(a) == [("interest",), ("age",), ("gender",), ("interest", "age"), ("interest", "gender"), ("age", "gender")]
    assert a[("interest",)]["columns"] == ["interest", "affinity_ratio", "share_in_overlap",
                                           "share_in_matchable_audience", "addressable_audience_size"]
    assert a[("interest",)]["rows"] == [["sport", 2.0, 1.0, 0.5, 200]]
    assert a[("gender",)]["rows"] == [["f", 2.0, 0.993, 0.497, 100]]
    assert a[("gender",)]["aggregation"] == [{"column": "gender", "possible_values": ["N/A", "f", "m"]}]
    assert a[("interest",)]["aggregation"] == [{"column": "interest", "possible_values": ["news", "sport"]}]
    assert len(a[("interest",)]["id"]) == 64
    # "B" and "C b" show no overlap after rounding: their records have no rows
    for entry in document["audiences"][1:]:
        assert len(entry["aggregations"]) == 6 and all(record["rows"] == [] for record in entry["aggregations"])
    qj.compute_data_insights(
        segments_path=prepared["segments"], relevant_users_path=prepared["relevant"], overlap_path=prepared["overlap"],
        matching_path=prepared["matching"], ss=spark, output_dir=str(tmp_path), add_noise=False,
        temp_dir=str(tmp_path / "scratch"), hide_absolute_values_from_insights=True)
    hidden = read(tmp_path / "segments.json")
    assert "total_publisher" not in hidden
    record = hidden["audiences"][0]["aggregations"][0]
    assert len(hidden["audiences"][0]["aggregations"]) == 1
    assert record["columns"] == ["interest", "affinity_ratio", "share_in_overlap", "share_in_matchable_audience"]
    assert record["rows"] == [["sport", 2.0, 1.0, 0.5]]


def test_insights_with_an_empty_demographics_table(qj, spark, prepared, tmp_path):
    empty = write_table(tmp_path / "d.parquet", {"user_id": [], "age": [], "gender": []})
    qj.compute_data_insights(
        segments_path=prepared["segments"], relevant_users_path=prepared["relevant"], overlap_path=prepared["overlap"],
        matching_path=prepared["matching"], ss=spark, demographics_path=str(empty), output_dir=str(tmp_path),
        temp_dir=str(tmp_path / "scratch"), add_noise=False)
    assert [record["columns"][0] for record in read(tmp_path / "segments.json")["audiences"][0]["aggregations"]] == ["interest"]


def _insights_by_pandas(relevant, segments, demographics, matching, overlap, aggregations, digits):
    """total_publisher and {(audience type, aggregation): rows} of the insights without noise or
    rounding of sizes, each count a number of distinct users. An aggregation that lists a column
    twice groups by it once, and its rows repeat the value."""
    na = "N/A"
    base = pd.DataFrame({"user_id": sorted(set(relevant))})
    base = base.merge(segments.rename(columns={"segment": "interest"}), on="user_id", how="left")
    base = base.merge(demographics, on="user_id", how="left")
    base["interest"] = base["interest"].fillna(na)
    for column in ("age", "gender"):
        base[column] = base[column].where(base[column].fillna("").str.strip() != "", na)
    users = set(base["user_id"])
    matchable = set(matching["user_id"]) & users
    types = overlap.drop_duplicates("audience_type")["audience_type"].tolist()
    members = {t: set(overlap.loc[overlap["audience_type"] == t, "user_id"]) & users for t in types}
    tables = {}
    for key in aggregations:
        for audience_type in types:
            rows = []
            columns = list(dict.fromkeys(key))
            for values, group in base.groupby(columns, sort=True):
                values = values if isinstance(values, tuple) else (values,)
                values = [dict(zip(columns, values))[column] for column in key]
                group_users = set(group["user_id"])
                share_matchable = len(group_users & matchable) / len(matchable)
                share_overlap = len(group_users & members[audience_type]) / len(members[audience_type])
                dropped = "interest" in key and values[key.index("interest")] == na
                if dropped or not share_matchable or not share_overlap:
                    continue
                rows.append([*values, round(share_overlap / share_matchable, digits), round(share_overlap, digits),
                             round(share_matchable, digits), len(group_users)])
            tables[(audience_type, tuple(key))] = rows
    return len(users), tables


@pytest.mark.parametrize("aggregations", [
    [["interest"]], [["age"]], [["gender"]], [["interest", "age"]], [["interest", "gender"]],
    None,  # the default list: every column in some grouping
    # a column listed twice in one grouping is grouped by once
    [["age", "age"]], [["interest", "interest", "gender"]], [["gender", "age", "gender"], ["age", "gender"]],
    [["interest"], ["interest", "interest"]],
], ids=lambda aggregations: "+".join("-".join(key) for key in aggregations) if aggregations else "default")
def test_insights_count_distinct_users_under_any_aggregation_list(qj, spark, tmp_path, aggregations):
    """Each grouping counts distinct users, whatever the columns the list leaves out: u1 has two
    segments and two demographics rows, u2 a segment twice and a blank gender, u3 no age, u4 no
    segment nor demographics row, u5 no matching id; u9 is matched but not a relevant user."""
    relevant = ["u1", "u2", "u3", "u4", "u5"]
    segments = pd.DataFrame({"user_id": ["u1", "u1", "u2", "u2", "u3", "u5"],
                             "segment": ["s1", "s2", "s1", "s1", "s2", "s1"]})
    demographics = pd.DataFrame({"user_id": ["u1", "u1", "u2", "u3", "u5"],
                                 "age": ["20-30", "30-40", "20-30", None, "30-40"], "gender": ["f", "m", " ", "m", "f"]})
    matching = pd.DataFrame({"user_id": ["u1", "u1", "u2", "u3", "u4", "u9"],
                             "matching_id": ["a", "b", "c", "d", "e", "z"]})
    audiences = pd.DataFrame({"matching_id": ["a", "b", "c", "z", "d", "e"],
                              "audience_type": ["A", "A", "A", "A", "B", "B"]})
    paths = {name: str(write_table(tmp_path / name / "dataset.parquet", frame.to_dict("list"))) for name, frame in
             (("segments", segments), ("demographics", demographics), ("matching", matching), ("audiences", audiences))}
    relevant_path = write_table(tmp_path / "relevant" / "relevant_users.parquet", {"user_id": relevant})
    qj.overlap_basic(ss=spark, matching_path=paths["matching"], audiences_path=paths["audiences"],
                     output_dir=str(tmp_path / "overlap"), temp_dir=str(tmp_path / "scratch"), add_noise=False)
    qj.compute_data_insights(
        segments_path=paths["segments"], relevant_users_path=str(relevant_path),
        overlap_path=str(tmp_path / "overlap" / "overlap.parquet"), matching_path=paths["matching"], ss=spark,
        demographics_path=paths["demographics"], output_dir=str(tmp_path), temp_dir=str(tmp_path / "scratch"),
        add_noise=False, audience_rounding_factor=1, segment_rounding_factor=1, round_floats_to=6,
        aggregations_override=aggregations)

    document = read(tmp_path / "segments.json")
    total, expected = _insights_by_pandas(relevant, segments, demographics, matching,
                                          pd.read_parquet(tmp_path / "overlap" / "overlap.parquet"),
                                          aggregations or qj.insights.default_aggregations(True), 6)
    got = {(entry["audience_type"], tuple(record["columns"][:len(record["aggregation"])])): record["rows"]
           for entry in document["audiences"] for record in entry["aggregations"]}
    assert (document["total_publisher"], got) == (total, expected)
    # Each record describes its aggregation as listed.
    listed = [[item["column"] for item in record["aggregation"]] for record in document["audiences"][0]["aggregations"]]
    assert listed == (aggregations or qj.insights.default_aggregations(True))


def _insights_of(qj, spark, prepared, tmp_path, aggregations, **options):
    qj.compute_data_insights(
        segments_path=prepared["segments"], relevant_users_path=prepared["relevant"], overlap_path=prepared["overlap"],
        matching_path=prepared["matching"], ss=spark, demographics_path=prepared["demographics"],
        output_dir=str(tmp_path), temp_dir=str(tmp_path / "scratch"), aggregations_override=aggregations, **options)
    return read(tmp_path / "segments.json")


def test_a_column_listed_twice_is_counted_as_listed_once_with_noise(qj, spark, prepared, tmp_path, monkeypatch):
    """The noised counts of a grouping that lists a column twice are those of the grouping with the
    column once (the noise is seeded by the group's values), its rows repeating the value."""
    monkeypatch.setenv("RESULT_HASH_HASH", "0a0b0c0d")
    once, twice = [["interest", "gender"], ["age"]], [["interest", "interest", "gender"], ["age", "age"]]
    options = {"audience_rounding_factor": 1, "segment_rounding_factor": 1}
    expected = _insights_of(qj, spark, prepared, tmp_path / "once", once, **options)
    got = _insights_of(qj, spark, prepared, tmp_path / "twice", twice, **options)
    assert got["total_publisher"] == expected["total_publisher"]
    for got_entry, entry in zip(got["audiences"], expected["audiences"], strict=True):
        for got_record, record, key in zip(got_entry["aggregations"], entry["aggregations"], twice, strict=True):
            assert got_record["columns"][:len(key)] == key
            assert [item["column"] for item in got_record["aggregation"]] == key
            assert got_record["rows"] == [[row[0], *row] for row in record["rows"]]
    assert any(record["rows"] for record in got["audiences"][0]["aggregations"])


@pytest.mark.parametrize("aggregations, message", [
    ([[]], "Aggregation 1 of [[]] is empty"),
    ([["interest"], []], "Aggregation 2 of [['interest'], []] is empty"),
    ([["age"], [], ["gender"], []], "Aggregation 2 of [['age'], [], ['gender'], []] is empty"),
])
def test_an_empty_aggregation_is_a_safe_error(qj, spark, prepared, tmp_path, aggregations, message):
    with pytest.raises(qj.MediaDcrError) as raised:
        _insights_of(qj, spark, prepared, tmp_path, aggregations, add_noise=False)
    assert raised.value.safe_str() == f"{message}: an aggregation needs at least one column"
    assert not (tmp_path / "segments.json").exists()
