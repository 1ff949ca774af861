"""Statistics of a data lab's validated datasets, for the publisher who owns them.

`Config.load` reads "datalab_config.json" (see `qj_media_dcr_api.DataLabConfig`);
`compute_statistics` reads the Parquet dataset of every dataset the lab has and returns the
`qj_media_dcr_api.DataLabStatistics` document as plain JSON values: for each dataset its rows,
users and distinct values, how many of its users the matching dataset has, and the users per
segment, per age and gender value and per embeddings scope. Users are distinct "user_id" values.
The user ids of every dataset and the matching ids are read as text, whatever their Parquet type:
an id of another type is the text Spark makes of it (the whole number 123 is the id "123", the same
user as the text id "123" of another dataset; "0123" is another id), so that every dataset's users
are joined with the matching users as ids, never as numbers.
A segment, age, gender or scope that is null, empty or blank (spaces only) is a missing value: the
value lists list it as null, and the numbers of distinct values ("num_segments", "num_scopes") do
not count it. Value lists are ordered by users, most first, then by value, the missing value last.
"""

import os
import re

from qj_media_dcr_api import (DATASET_LABELS, DataLabConfig, DataLabStatistics, DemographicsStatistics,
                              EmbeddingsStatistics, SegmentsStatistics, UsersStatistics, ValueCount)

from .. import utils
from ..error import MediaDcrError
from ..logger import get_logger
from ..timing import timed, with_timer_report

__all__ = ["Config", "compute_statistics"]

logger = get_logger()

# The columns every dataset must have; the embeddings dataset also has "e0", "e1", ...
COLUMNS = {
    "users": ("user_id", "matching_id"),
    "segments": ("user_id", "segment"),
    "demographics": ("user_id", "age", "gender"),
    "embeddings": ("user_id", "scope"),
}
# The columns whose values the statistics list, as text (`ValueCount.value`).
LISTED_COLUMNS = {"segments": ("segment",), "demographics": ("age", "gender"), "embeddings": ("scope",)}
# The id columns of each dataset, read as text.
ID_COLUMNS = {"users": ("user_id", "matching_id"), "segments": ("user_id",), "demographics": ("user_id",),
              "embeddings": ("user_id",)}
EMBEDDING_COLUMN = re.compile(r"e\d+")


class Config(DataLabConfig):
    """"datalab_config.json"; a file that cannot be used is a safe error naming the problem."""

    @classmethod
    def load(cls, path: str) -> "Config":
        return cls.read(path, MediaDcrError.from_safe)


def _null_columns(path: str) -> set:
    """The columns of Parquet's null type in the file or the part files at `path` (Spark reads such
    a column as 32-bit integers, its physical type)."""
    import pyarrow.parquet as pq
    import pyarrow.types

    if os.path.isdir(path):
        files = [os.path.join(directory, name) for directory, _, names in os.walk(path) for name in names
                 if not name.startswith(("_", "."))]
    else:
        files = [path]
    columns = set()
    for file in files:
        try:
            schema = pq.read_schema(file)
        except (OSError, ValueError):
            continue
        columns.update(field.name for field in schema if pyarrow.types.is_null(field.type))
    return columns


def read_dataset(ss, name: str, path: str):
    """The dataset `name` ("users", ...) at `path`, checked for its columns and for text in the
    columns whose values the statistics list, its id columns as text; failures name it as the
    publisher knows it ("matching", ...)."""
    from py4j.protocol import Py4JError
    from pyspark.errors import PySparkException
    from pyspark.sql import functions as F
    from pyspark.sql.types import IntegerType, StringType

    label = DATASET_LABELS[name]
    if not os.path.exists(path):
        raise MediaDcrError.from_safe(f"The {label} dataset does not exist at '{path}'")
    try:
        frame = ss.read.parquet(path)
    except (PySparkException, Py4JError) as error:
        raise MediaDcrError(f"The {label} dataset at '{path}' cannot be read as Parquet", str(error)) from None
    missing = [column for column in COLUMNS[name] if column not in frame.columns]
    if missing:
        raise MediaDcrError.from_safe(f"The {label} dataset lacks the columns {', '.join(missing)}")
    not_text = [column for column in LISTED_COLUMNS.get(name, ())
                if not isinstance(frame.schema[column].dataType, StringType)]
    if not_text:
        nulls = _null_columns(path) if any(isinstance(frame.schema[column].dataType, IntegerType)
                                           for column in not_text) else set()
        types = {column: "null" if column in nulls else frame.schema[column].dataType.simpleString()
                 for column in not_text}
        raise MediaDcrError.from_safe(f"The {label} dataset has columns that are not text: "
                                      + ", ".join(f"{column} ({types[column]})" for column in not_text))
    ids = {column: F.col(column).cast("string") for column in ID_COLUMNS[name]
           if not isinstance(frame.schema[column].dataType, StringType)}
    return frame.withColumns(ids) if ids else frame


def _order(count: ValueCount):
    return -count.num_users, count.value is None, count.value or ""


def _counts(frame, value_columns, matching_users) -> dict:
    """"num_rows", "num_users", "num_users_matched" and, for each of `value_columns`, its users per
    value, ordered, and its number of distinct values (the missing value not counted), from one
    aggregation pass: each user's rows become one row holding their number and the distinct values
    of each column, marked when the matching dataset has the user (a left join); that row stands
    once for the user and once for each of its values, so that counting rows counts distinct users.
    A null user id counts as no user, though its rows and values are counted and listed."""
    from pyspark.sql import functions as F

    types = {name: frame.schema[name].dataType for name in value_columns}
    per_user = frame.groupBy("user_id").agg(
        F.count(F.lit(1)).alias("_rows"),
        *[F.collect_set(F.struct(F.col(name).alias("value"))).alias(f"_values{number}")
          for number, name in enumerate(value_columns)])
    marked = matching_users.select("user_id", F.lit(True).alias("_matched"))
    per_user = per_user.join(marked, "user_id", "left")

    def copy(number, value=None):
        """The struct of set `number` (0: the user; n: a value of the nth column)."""
        return F.struct(F.lit(number).alias("_set"), *[
            (value if number == position + 1 else F.lit(None).cast(types[name])).alias(name)
            for position, name in enumerate(value_columns)])

    def of_values(number):
        return lambda item: copy(number, item["value"])

    copies = F.flatten(F.array(F.array(copy(0)), *[F.transform(f"_values{position}", of_values(position + 1))
                                                   for position in range(len(value_columns))]))
    rows = (per_user.select("user_id", "_rows", "_matched", F.explode(copies).alias("_copy"))
            .select("user_id", "_rows", "_matched", "_copy.*")
            .groupBy("_set", *value_columns)
            .agg(F.sum("_rows").alias("_rows"), F.count("user_id").alias("_users"),
                 F.count("_matched").alias("_matched")).collect())
    result = {"num_rows": 0, "num_users": 0, "num_users_matched": 0}
    values = {name: [] for name in value_columns}
    for row in rows:
        if row["_set"] == 0:
            result.update(num_rows=row["_rows"], num_users=row["_users"], num_users_matched=row["_matched"])
        else:
            name = value_columns[row["_set"] - 1]
            values[name].append(ValueCount(value=row[name], num_users=row["_users"]))
    for name, counts in values.items():
        result[name] = (sorted(counts, key=_order), sum(1 for count in counts if count.value is not None))
    return result


def _blank_as_null(frame, *columns):
    """`frame` with the missing values of `columns` (null, empty or blank) all null."""
    from pyspark.sql import functions as F

    return frame.select(*[F.when(F.trim(frame[name]) != "", frame[name]).alias(name) if name in columns
                          else frame[name] for name in frame.columns])


def _sizes(frame, **distinct) -> dict:
    """"num_rows" and, for each keyword, the distinct values of the column it names."""
    from pyspark.sql import functions as F

    row = frame.agg(F.count(F.lit(1)).alias("num_rows"),
                    *[F.countDistinct(column).alias(name) for name, column in distinct.items()]).first()
    return row.asDict()


@with_timer_report
@timed("compute_statistics")
def compute_statistics(output_dir, ss, config: DataLabConfig, timer_ref=None) -> dict:
    """The statistics document of the lab's datasets; leaves "timer_report.csv" in `output_dir`."""
    frames = {name: read_dataset(ss, name, path) for name, path in config.datasets().items()}
    users = frames["users"]
    # The matching dataset's distinct users, computed once: its number of users, and the matched
    # users of every other dataset.
    matching_users = utils.persist(users.select("user_id").distinct())
    with timer_ref.nested("users"):
        num_users = matching_users.filter(matching_users["user_id"].isNotNull()).count()
        statistics = {"users": UsersStatistics(**_sizes(users, num_matching_ids="matching_id"), num_users=num_users)}
    if "segments" in frames:
        with timer_ref.nested("segments"):
            counts = _counts(_blank_as_null(frames["segments"], "segment"), ["segment"], matching_users)
            per_segment, num_segments = counts.pop("segment")
            statistics["segments"] = SegmentsStatistics(**counts, num_segments=num_segments,
                                                        users_per_segment=per_segment)
    if "demographics" in frames:
        with timer_ref.nested("demographics"):
            counts = _counts(_blank_as_null(frames["demographics"], "age", "gender"), ["age", "gender"],
                             matching_users)
            per_age, per_gender = counts.pop("age")[0], counts.pop("gender")[0]
            statistics["demographics"] = DemographicsStatistics(**counts, users_per_age=per_age,
                                                                users_per_gender=per_gender)
    if "embeddings" in frames:
        with timer_ref.nested("embeddings"):
            embeddings = _blank_as_null(frames["embeddings"], "scope")
            counts = _counts(embeddings, ["scope"], matching_users)
            per_scope, num_scopes = counts.pop("scope")
            statistics["embeddings"] = EmbeddingsStatistics(
                **counts, num_scopes=num_scopes,
                num_embeddings=sum(1 for name in embeddings.columns if EMBEDDING_COLUMN.fullmatch(name)),
                users_per_scope=per_scope)
    matching_users.unpersist()
    logger.info(f"Statistics of the datasets: {', '.join(statistics)}")
    return DataLabStatistics(**statistics).model_dump()
