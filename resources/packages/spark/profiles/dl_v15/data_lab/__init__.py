"""Statistics of a data lab's validated datasets, for the publisher who owns them.

`Config.load` reads "datalab_config.json" (see `qj_media_dcr_api.DataLabConfig`);
`compute_statistics` reads the Parquet dataset of every dataset the lab has and returns the
`qj_media_dcr_api.DataLabStatistics` document as plain JSON values: for each dataset its rows,
users and distinct values, how many of its users the matching dataset has, and the users per
segment, per age and gender value and per embeddings scope. Users are distinct "user_id" values.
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
EMBEDDING_COLUMN = re.compile(r"e\d+")


class Config(DataLabConfig):
    """"datalab_config.json"; a file that cannot be used is a safe error naming the problem."""

    @classmethod
    def load(cls, path: str) -> "Config":
        return cls.read(path, MediaDcrError.from_safe)


def read_dataset(ss, name: str, path: str):
    """The dataset `name` ("users", ...) at `path`, checked for its columns; failures name it as
    the publisher knows it ("matching", ...)."""
    from py4j.protocol import Py4JError
    from pyspark.errors import PySparkException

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
    return frame


def _order(count: ValueCount):
    return -count.num_users, count.value is None, count.value or ""


def _values(frame, column) -> tuple[list[ValueCount], int, int]:
    """The users per value of `column`, the number of rows and the number of distinct values (the
    missing value not counted), from one aggregation."""
    from pyspark.sql import functions as F

    rows = frame.groupBy(column).agg(F.countDistinct("user_id"), F.count(F.lit(1))).collect()
    counts = sorted((ValueCount(value=row[0], num_users=row[1]) for row in rows), key=_order)
    return counts, sum(row[2] for row in rows), sum(1 for row in rows if row[0] is not None)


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


def _users(frame, matching_users) -> dict:
    """"num_users" and "num_users_matched" of `frame`, from one pass over its distinct users (each
    user once: those of the matching dataset marked by a left join; a null user counts in neither)."""
    from pyspark.sql import functions as F

    marked = matching_users.select("user_id", F.lit(True).alias("_matched"))
    row = (frame.select("user_id").distinct().join(marked, "user_id", "left")
           .agg(F.count("user_id").alias("num_users"), F.count("_matched").alias("num_users_matched")).first())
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
            segments = _blank_as_null(frames["segments"], "segment")
            per_segment, num_rows, num_segments = _values(segments, "segment")
            statistics["segments"] = SegmentsStatistics(
                num_rows=num_rows, num_segments=num_segments, **_users(segments, matching_users),
                users_per_segment=per_segment)
    if "demographics" in frames:
        with timer_ref.nested("demographics"):
            demographics = _blank_as_null(frames["demographics"], "age", "gender")
            per_age, num_rows, _ = _values(demographics, "age")
            statistics["demographics"] = DemographicsStatistics(
                num_rows=num_rows, **_users(demographics, matching_users), users_per_age=per_age,
                users_per_gender=_values(demographics, "gender")[0])
    if "embeddings" in frames:
        with timer_ref.nested("embeddings"):
            embeddings = _blank_as_null(frames["embeddings"], "scope")
            per_scope, num_rows, num_scopes = _values(embeddings, "scope")
            statistics["embeddings"] = EmbeddingsStatistics(
                num_rows=num_rows, num_scopes=num_scopes, **_users(embeddings, matching_users),
                num_embeddings=sum(1 for name in embeddings.columns if EMBEDDING_COLUMN.fullmatch(name)),
                users_per_scope=per_scope)
    matching_users.unpersist()
    logger.info(f"Statistics of the datasets: {', '.join(statistics)}")
    return DataLabStatistics(**statistics).model_dump()
