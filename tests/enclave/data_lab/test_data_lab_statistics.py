"""`data_lab.compute_statistics` of both package builds on the small datasets of `dl_world`, for
every combination of the datasets a lab may have besides the matching one, with the statistics
counted by hand; datasets that are missing or lack a column are safe errors."""

import itertools
import json
from pathlib import Path

import pandas as pd
import pyarrow as pa
import pyarrow.parquet as pq
import pytest

from dl_world import DATASETS, MEMBER, count, expected, write_config, write_datasets

BUILDS = ("v15", "v13")
OPTIONAL = ("segments", "demographics", "embeddings")
COMBINATIONS = [combination for size in range(len(OPTIONAL) + 1) for combination in itertools.combinations(OPTIONAL, size)]


def run(package, spark, tmp_path, config_document):
    config = package.data_lab.Config.load(str(write_config(tmp_path / "datalab_config.json", config_document)))
    return package.data_lab.compute_statistics(str(tmp_path / "output"), spark, config)


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("datasets", COMBINATIONS, ids=lambda names: "+".join(("users", *names)))
def test_statistics_of_each_dataset_combination(builds, spark, tmp_path, build, datasets):
    statistics = run(builds[build], spark, tmp_path, write_datasets(tmp_path / "input", datasets))
    assert statistics == expected(build, datasets)
    # The document is plain JSON, and the computation leaves its timer report.
    assert json.loads(json.dumps(statistics)) == statistics
    assert (tmp_path / "output" / "timer_report.csv").read_text().startswith("scope,")


@pytest.mark.parametrize("build", BUILDS)
def test_empty_matching_dataset(builds, spark, tmp_path, build):
    config = write_datasets(tmp_path / "input", ("segments",))
    pq.write_table(DATASETS["users"].slice(0, 0), config["dataset_users"]["path"])
    statistics = run(builds[build], spark, tmp_path, config)
    assert statistics["users"] == {"num_rows": 0, "num_users": 0, "num_matching_ids": 0}
    assert statistics["segments"]["num_users"] == 4
    assert statistics["segments"]["num_users_matched"] == (0 if build == "v15" else None)


@pytest.mark.parametrize("build", BUILDS)
def test_dataset_written_as_a_directory_of_parts(builds, spark, tmp_path, build):
    # A Spark validation leaves "dataset.parquet" as a directory of part files.
    config = write_datasets(tmp_path / "input", ())
    path = Path(config["dataset_users"]["path"])
    path.unlink()
    path.mkdir()
    table = DATASETS["users"]
    pq.write_table(table.slice(0, 2), path / "part-00000.parquet")
    pq.write_table(table.slice(2), path / "part-00001.parquet")
    assert run(builds[build], spark, tmp_path, config) == expected(build, ())


@pytest.mark.parametrize("build", BUILDS)
def test_missing_matching_dataset_is_named_as_the_publisher_knows_it(builds, spark, tmp_path, build):
    config = write_datasets(tmp_path / "input", ())
    path = config["dataset_users"]["path"]
    Path(path).unlink()
    package = builds[build]
    with pytest.raises(package.error.MediaDcrError) as raised:
        run(package, spark, tmp_path, config)
    assert raised.value.safe_str() == f"The matching dataset does not exist at '{path}'"


def _without_column(path, column):
    pq.write_table(pq.read_table(path).drop_columns([column]), path)


UNUSABLE = "The segments dataset at '{path}' cannot be read as Parquet"
# Case -> (how the segments dataset is spoiled, the safe text of each build).
FAILURES = {
    "configured but not there": (
        lambda path: path.unlink(),
        {"v15": "The segments dataset does not exist at '{path}'", "v13": "The segments dataset does not exist at '{path}'"}),
    "not Parquet": (
        lambda path: path.write_text("user_id,segment\n"),
        {"v15": UNUSABLE, "v13": UNUSABLE + " or lacks a column its statistics need"}),
    "lacks a column": (
        lambda path: _without_column(path, "segment"),
        {"v15": "The segments dataset lacks the columns segment",
         "v13": UNUSABLE + " or lacks a column its statistics need"}),
}


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("case", FAILURES)
def test_unusable_dataset_is_a_safe_error(builds, spark, tmp_path, build, case):
    spoil, messages = FAILURES[case]
    config = write_datasets(tmp_path / "input", ("segments",))
    path = config["dataset_segments"]["path"]
    spoil(Path(path))
    package = builds[build]
    with pytest.raises(package.error.MediaDcrError) as raised:
        run(package, spark, tmp_path, config)
    assert raised.value.safe_str() == messages[build].format(path=path)


@pytest.mark.parametrize("dataset, columns, message", [
    ("demographics", {"age": pa.int32()}, "age (int)"),
    ("demographics", {"age": pa.float64(), "gender": pa.int64()}, "age (double), gender (bigint)"),
    ("segments", {"segment": pa.int64()}, "segment (bigint)"),
    ("embeddings", {"scope": pa.bool_()}, "scope (boolean)"),
    # Parquet's null type, which Spark reads as its physical type (32-bit integers)
    ("demographics", {"gender": pa.null()}, "gender (null)"),
    ("demographics", {"age": pa.int32(), "gender": pa.null()}, "age (int), gender (null)"),
])
def test_listed_values_that_are_not_text_are_a_safe_error(builds, spark, tmp_path, dataset, columns, message):
    """The values of segments, ages, genders and scopes are listed as text: a column of another type
    (validated uploads never have one) is named, with its type, before anything is counted."""
    config = write_datasets(tmp_path / "input", (dataset,))
    path = config[f"dataset_{dataset}"]["path"]
    table = pq.read_table(path)
    for column, type_ in columns.items():
        values = (pa.nulls(table.num_rows) if pa.types.is_null(type_)
                  else pa.array([number % 2 for number in range(table.num_rows)]).cast(type_))
        table = table.set_column(table.schema.get_field_index(column), column, values)
    pq.write_table(table, path)
    package = builds["v15"]
    with pytest.raises(package.error.MediaDcrError) as raised:
        run(package, spark, tmp_path, config)
    assert raised.value.safe_str() == f"The {dataset} dataset has columns that are not text: {message}"


# Dataset -> a table whose values are missing in every way (null, empty, blank), and the statistics
# of the newest build that list or count those values: each missing value is one null entry, and
# no number of distinct values counts it.
MISSING = {
    "segments": ({"user_id": ["u1", "u1", "u2", "u3", "u4"], "segment": ["sports", " ", "", None, "sports"]},
                 {"num_segments": 1, "users_per_segment": [count(None, 3), count("sports", 2)]}),
    "demographics": ({"user_id": ["u1", "u2", "u3", "u4"], "age": ["18-24", "  ", "", None],
                      "gender": [" ", "f", "f", None]},
                     {"users_per_age": [count(None, 3), count("18-24", 1)],
                      "users_per_gender": [count("f", 2), count(None, 2)]}),
    "embeddings": ({"user_id": ["u1", "u2", "u3", "u4"], "scope": ["s1", None, "", " "], "e0": [0.5] * 4},
                   {"num_scopes": 1, "users_per_scope": [count(None, 3), count("s1", 1)]}),
}


@pytest.mark.parametrize("dataset", MISSING)
def test_missing_values_are_one_value_listed_and_not_counted(builds, spark, tmp_path, dataset):
    columns, statistics = MISSING[dataset]
    config = write_datasets(tmp_path / "input", (dataset,))
    types = {"e0": pa.float64()}
    pq.write_table(pa.table({name: pa.array(values, types.get(name, pa.string())) for name, values in columns.items()}),
                   config[f"dataset_{dataset}"]["path"])
    document = run(builds["v15"], spark, tmp_path, config)[dataset]
    assert {key: document[key] for key in statistics} == statistics


def test_rows_without_a_user_id_count_as_rows_and_list_their_values_but_are_no_user(builds, spark, tmp_path):
    """A row without a user id is a row, and its value is listed, but it is no user, matched or not:
    a value only such rows hold has no users."""
    config = write_datasets(tmp_path / "input", ("segments",))
    pq.write_table(pa.table({"user_id": pa.array(["u1", None, None, "u1", "u9"], pa.string()),
                             "segment": pa.array(["sports", "solo", "sports", "sports", None], pa.string())}),
                   config["dataset_segments"]["path"])
    document = run(builds["v15"], spark, tmp_path, config)["segments"]
    assert document == {"num_rows": 5, "num_users": 2, "num_segments": 2, "num_users_matched": 1,
                        "users_per_segment": [count("sports", 1), count(None, 1), count("solo", 0)]}


# The datasets of the id tests, their ids as text: "007" and "x9" are ids that are no whole number
# (the matching dataset's "007" is not the user 7), and some rows have no id. A dataset written with
# ids of an integer type keeps the rows whose id is a whole number that fits it (or none), converted.
ID_WORLD = {
    "users": {"user_id": ["1", "1", "2", "3", "007", "x9", "12345678901"],
              "matching_id": ["10", "11", "20", "30", "70", "90", "99"]},
    "segments": {"user_id": ["1", "1", "2", "7", None, "x9", "5", "12345678901"],
                 "segment": ["sports", "news", "sports", "sports", "travel", "news", " ", "news"]},
    "demographics": {"user_id": ["1", "2", "7", "5", None, "x9"], "age": ["18-24", "", "18-24", "25-34", "25-34", "18-24"],
                     "gender": ["f", "m", None, "f", "f", "m"]},
    "embeddings": {"user_id": ["1", "1", "3", "8", "x9", None], "scope": ["s1", "s2", "s1", None, "s2", "s1"],
                   "e0": [0.5, 0.25, 1.0, 2.0, 0.0, 1.5], "e1": [1.0] * 6},
}


def _id_table(name, typed):
    """The table of `name` in ID_WORLD, its id columns of the types `typed` names (column -> type)."""
    columns = dict(ID_WORLD[name])
    def fits(value, type_):
        return value.isdigit() and str(int(value)) == value and int(value) < 2 ** (type_.bit_width - 1)

    keep = [all(columns[column][row] is None or fits(columns[column][row], type_)
                for column, type_ in typed.items() if pa.types.is_integer(type_))
            for row in range(len(columns["user_id"]))]
    columns = {column: [value for value, kept in zip(values, keep) if kept] for column, values in columns.items()}
    arrays = {}
    for column, values in columns.items():
        type_ = typed.get(column, pa.float64() if column.startswith("e") and column[1:].isdigit() else pa.string())
        if pa.types.is_null(type_):
            arrays[column] = pa.nulls(len(values))
        elif pa.types.is_integer(type_):
            arrays[column] = pa.array([None if value is None else int(value) for value in values], type_)
        elif pa.types.is_binary(type_):
            arrays[column] = pa.array([None if value is None else value.encode() for value in values], type_)
        else:
            arrays[column] = pa.array(values, type_)
    return pa.table(arrays)


def _id_text(value):
    """An id as text, worked out independently of Spark: a whole number's digits, bytes as UTF-8."""
    if value is None:
        return None
    return value.decode() if isinstance(value, bytes) else str(value)


def _statistics_by_pandas(tables):
    """The statistics document of the datasets `tables` (name -> pyarrow table) by pandas."""
    frames = {}
    for name, table in tables.items():
        frame = pd.DataFrame({column: pd.Series(table.column(column).to_pylist(), dtype=object)
                              for column in table.column_names})
        for column in ("user_id", "matching_id"):
            if column in frame:
                frame[column] = frame[column].map(_id_text).astype(object)
        frames[name] = frame
    matching_users = set(frames["users"]["user_id"].dropna())

    def per_value(frame, column):
        values = frame[column].map(lambda value: None if value is None or not value.strip() else value)
        users = frame.assign(_value=values).groupby("_value", dropna=False)["user_id"].nunique()
        counts = [count(None if pd.isna(value) else value, int(number)) for value, number in users.items()]
        counts.sort(key=lambda item: (-item["num_users"], item["value"] is None, item["value"] or ""))
        return counts, sum(1 for item in counts if item["value"] is not None)

    document = dict.fromkeys(DATASETS)
    for name, frame in frames.items():
        users = set(frame["user_id"].dropna())
        if name == "users":
            document[name] = {"num_rows": len(frame), "num_users": len(users),
                              "num_matching_ids": frame["matching_id"].nunique()}
            continue
        statistics = {"num_rows": len(frame), "num_users": len(users), "num_users_matched": len(users & matching_users)}
        if name == "segments":
            statistics["users_per_segment"], statistics["num_segments"] = per_value(frame, "segment")
        elif name == "demographics":
            statistics["users_per_age"] = per_value(frame, "age")[0]
            statistics["users_per_gender"] = per_value(frame, "gender")[0]
        else:
            statistics["users_per_scope"], statistics["num_scopes"] = per_value(frame, "scope")
            statistics["num_embeddings"] = sum(1 for column in frame if column[0] == "e" and column[1:].isdigit())
        document[name] = statistics
    return document


@pytest.mark.parametrize("typed", [
    # dataset -> its id columns of a type other than text
    {},
    {"segments": {"user_id": pa.int64()}},
    {"segments": {"user_id": pa.int32()}},
    {"demographics": {"user_id": pa.int64()}},
    {"embeddings": {"user_id": pa.int16()}},
    {"users": {"user_id": pa.int64()}},
    {"users": {"matching_id": pa.int32()}},
    {"users": {"user_id": pa.int64(), "matching_id": pa.int64()}, "segments": {"user_id": pa.int32()},
     "demographics": {"user_id": pa.int64()}, "embeddings": {"user_id": pa.int64()}},
    {"segments": {"user_id": pa.binary()}, "users": {"user_id": pa.binary()}},
    {"demographics": {"user_id": pa.null()}},
], ids=lambda typed: "+".join(f"{name}.{column}:{type_}" for name, columns in typed.items()
                              for column, type_ in columns.items()) or "text")
def test_ids_of_any_type_are_read_as_text_in_every_dataset(builds, spark, tmp_path, typed):
    """Every dataset's users are joined with the matching users as text ids, whatever the Parquet
    type of either id column: the whole number 123 is the id "123", and counts are of distinct
    ids; a column of null ids holds no user."""
    config = write_datasets(tmp_path / "input", OPTIONAL)
    tables = {name: _id_table(name, typed.get(name, {})) for name in ("users", *OPTIONAL)}
    for name, table in tables.items():
        pq.write_table(table, config[MEMBER[name]]["path"])
    assert run(builds["v15"], spark, tmp_path, config) == _statistics_by_pandas(tables)
