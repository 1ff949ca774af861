"""The publisher's dataset statistics of the data labs that carry a media package: the lab's
configuration ("datalab_config.json") and the statistics document computed over its validated
Parquet datasets.

The statistics are taken over the considered users: the users of the embeddings dataset when
the lab has one, else of the segments dataset, else of the matching dataset; the matchable users
are the considered users the matching dataset knows. Users are distinct "user_id" values
throughout, and a null or empty age or gender counts as "n/a".
"""

from __future__ import annotations

import contextlib
import json
from dataclasses import dataclass

from ..error import MediaDcrError

__all__ = ["Config", "Dataset", "Layout", "LAYOUT", "LAYOUT_SINCE_V11", "statistics"]

# Dataset kind (as keyed in the document) -> the configuration member, its columns and its label.
MEMBERS = {"matching": "dataset_users", "segments": "dataset_segments", "demographics": "dataset_demographics",
           "embeddings": "dataset_embeddings"}
COLUMNS = {"matching": ["user_id", "matching_id"], "segments": ["user_id", "segment"],
           "demographics": ["user_id", "age", "gender"]}
LABELS = {"matching": "Matching", "segments": "Segments", "demographics": "Demographics", "embeddings": "Embeddings"}

MAX_SEGMENTS, MIN_SEGMENTS = 2000, 10
MAX_AGE_VALUES, MAX_GENDER_VALUES = 20, 5
MAX_EMBEDDINGS, MIN_EMBEDDINGS = 200, 10
MISSING = "n/a"


@dataclass(frozen=True)
class Dataset:
    path: str


@dataclass(frozen=True)
class Config:
    """The lab's configuration: the matching dataset and, where the lab has them, the others."""

    dataset_users: Dataset
    dataset_embeddings: Dataset | None = None
    dataset_demographics: Dataset | None = None
    dataset_segments: Dataset | None = None

    @classmethod
    def load(cls, path: str) -> "Config":
        try:
            with open(path) as source:
                document = json.load(source)
        except (OSError, ValueError) as error:
            raise MediaDcrError(f"The data lab configuration '{path}' cannot be read", str(error)) from None
        if not isinstance(document, dict):
            raise MediaDcrError.from_safe(f"The data lab configuration '{path}' is not a JSON object")
        unknown = sorted(set(document) - set(MEMBERS.values()))
        if unknown:
            raise MediaDcrError.from_safe(f"The data lab configuration '{path}' has unknown members: "
                                          + ", ".join(unknown))
        if document.get("dataset_users") is None:
            raise MediaDcrError.from_safe(f"The data lab configuration '{path}' lacks dataset_users")
        members = {}
        for member, entry in document.items():
            if entry is None:
                continue
            if not isinstance(entry, dict) or set(entry) != {"path"} or not isinstance(entry["path"], str):
                raise MediaDcrError.from_safe(
                    f"The data lab configuration '{path}' has no path of the form {{\"path\": text}} in {member}")
            members[member] = Dataset(entry["path"])
        return cls(**members)

    def datasets(self) -> dict[str, str]:
        """Dataset kind -> path, for the datasets the lab has."""
        return {kind: getattr(self, member).path for kind, member in MEMBERS.items()
                if getattr(self, member) is not None}


@dataclass(frozen=True)
class Layout:
    """How a build keys its user counts and whether it reports datasets without users."""

    original: tuple[str, ...]
    filtered: tuple[str, ...]
    report_no_users: bool


LAYOUT = Layout(original=("embeddings", "demographics", "matching", "segments"),
                filtered=("embeddings", "demographics", "matching", "segments"), report_no_users=False)
LAYOUT_SINCE_V11 = Layout(original=("matching", "segments", "embeddings", "demographics"),
                          filtered=("matching", "segments", "demographics", "embeddings"), report_no_users=True)


def read_dataset(ss, kind: str, path: str):
    """The dataset `kind` at `path`; its columns must be exactly those of its schema."""
    import os

    from py4j.protocol import Py4JError
    from pyspark.errors import PySparkException

    if not os.path.exists(path):
        raise MediaDcrError.from_safe(f"The {kind} dataset does not exist at '{path}'")
    try:
        frame = ss.read.parquet(path)
    except (PySparkException, Py4JError) as error:
        raise MediaDcrError(f"The {kind} dataset at '{path}' cannot be read as Parquet", str(error)) from None
    if kind == "embeddings":
        expected = ["user_id", "scope"] + [f"e{index}" for index in range(len(frame.columns) - 2)]
    else:
        expected = COLUMNS[kind]
    if frame.columns != expected:
        raise MediaDcrError.from_safe(f"The {kind} dataset has the columns {', '.join(frame.columns)}, "
                                      f"expected {', '.join(expected)}")
    return frame


def _persist(frame):
    from pyspark import StorageLevel

    return frame.persist(StorageLevel.DISK_ONLY)


def _users(frame):
    return frame.select("user_id").distinct()


def _share(part: int, whole: int) -> float:
    return part / whole if whole else 0.0


def _limit_errors(frames: dict) -> list[str]:
    from pyspark.sql import functions as F

    errors = []
    if "segments" in frames:
        segments = frames["segments"].select(F.countDistinct("segment")).first()[0]
        if segments > MAX_SEGMENTS:
            errors.append(f"ERROR: At most {MAX_SEGMENTS} distinct segments are supported, found {segments}.")
        if segments < MIN_SEGMENTS:
            errors.append(f"ERROR: At least {MIN_SEGMENTS} distinct segments are required, found {segments}.")
    if "matching" not in frames:
        errors.append("ERROR: Require Matching data.")
    if "demographics" in frames:
        # A missing value ("n/a": null or empty) is no value of its own.
        ages, genders = frames["demographics"].select(
            *[F.countDistinct(F.when(F.col(column) != "", F.col(column))) for column in ("age", "gender")]).first()
        if ages > MAX_AGE_VALUES:
            errors.append(f"ERROR: At most {MAX_AGE_VALUES} distinct age values are supported, found {ages}.")
        if genders > MAX_GENDER_VALUES:
            errors.append(f"ERROR: At most {MAX_GENDER_VALUES} distinct gender values are supported, found {genders}.")
    if "embeddings" in frames:
        embeddings = len(frames["embeddings"].columns) - 2
        if embeddings > MAX_EMBEDDINGS:
            errors.append(f"ERROR: At most {MAX_EMBEDDINGS} distinct embeddings are supported, found {embeddings}.")
        if embeddings < MIN_EMBEDDINGS:
            errors.append(f"ERROR: At least {MIN_EMBEDDINGS} distinct embeddings are required, found {embeddings}.")
    return errors


def _pairs(rows, considered: int, matchable: int) -> dict:
    """Key -> [share of considered users, share of matchable users] from (key, users, matchable)."""
    return {key: [_share(users, considered), _share(matched, matchable)] for key, users, matched in rows}


def _rest_to(distribution: dict, key) -> dict:
    """Gives `key` what the other keys leave of the whole (the users the rows do not place)."""
    others = [value for name, value in distribution.items() if name != key]
    distribution[key] = [1.0 - sum(value[0] for value in others), 1.0 - sum(value[1] for value in others)]
    return distribution


def _rounded(distribution: dict) -> dict:
    return {str(key): [round(value, 4) for value in values] for key, values in distribution.items()}


def _segments_distributions(segments, matching_users, considered: int, matchable: int):
    from pyspark.sql import functions as F

    marked = matching_users.withColumn("matchable", F.lit(1))
    per_user = segments.groupBy("user_id").agg(F.countDistinct("segment").alias("segments"))
    counts = (per_user.join(marked, "user_id", "left").groupBy("segments")
              .agg(F.count(F.lit(1)), F.count("matchable")).collect())
    largest = max((row[0] for row in counts), default=0)
    per_count = {number: [0.0, 0.0] for number in range(largest + 1)}
    per_count.update(_pairs(counts, considered, matchable))
    per_user_distribution = _rounded(_rest_to(per_count, 0))
    per_segment = segments.groupBy("segment").agg(F.countDistinct("user_id")).collect()
    share_per_segment = {row[0]: round(_share(row[1], considered), 4) for row in sorted(per_segment)}
    return per_user_distribution, share_per_segment


def _demographics_distribution(demographics, matching_users, considered: int, matchable: int) -> dict:
    from pyspark.sql import functions as F

    def value(column):
        return F.when(F.col(column).isNull() | (F.col(column) == ""), F.lit(MISSING)).otherwise(F.col(column))

    marked = matching_users.withColumn("matchable", F.lit(1))
    keyed = demographics.select("user_id", F.concat_ws("||", value("age"), value("gender")).alias("key"))
    counts = (keyed.distinct().join(marked, "user_id", "left").groupBy("key")
              .agg(F.count(F.lit(1)), F.count("matchable")).collect())
    distribution = dict(sorted(_pairs(counts, considered, matchable).items()))
    return _rounded(_rest_to(distribution, f"{MISSING}||{MISSING}"))


def statistics(ss, config: Config, layout: Layout, step=lambda name: contextlib.nullcontext()) -> dict:
    """The statistics document of the lab's datasets; `step(name)` times each part."""
    with step("read"):
        frames = {kind: read_dataset(ss, kind, path) for kind, path in config.datasets().items()}
    user_sets = {kind: _persist(_users(frame)) for kind, frame in frames.items()}
    filter_kind = next(kind for kind in ("embeddings", "segments", "matching") if kind in frames)
    considered_users = user_sets[filter_kind]
    matching_users = user_sets["matching"]
    with step("counts"):
        original = {kind: user_sets[kind].count() for kind in layout.original if kind in frames}
        everyone = None
        for users in user_sets.values():
            everyone = users if everyone is None else everyone.union(users)
        original["all"] = everyone.distinct().count()
        reduced = {kind: frame.join(considered_users, "user_id", "left_semi") for kind, frame in frames.items()}
        filtered = {kind: _users(reduced[kind]).count() for kind in layout.filtered if kind in frames}
        considered = original[filter_kind]
        filtered["all"] = considered
        matchable = considered_users.join(matching_users, "user_id", "left_semi").count()
    errors = []
    if layout.report_no_users:
        if original["matching"] == 0:
            errors.append("ERROR: There were no users in the dataset Matching.")
        no_users = f"ERROR: There were no users in the dataset {LABELS[filter_kind]}."
        if considered == 0 and no_users not in errors:
            errors.append(no_users)
    with step("limits"):
        errors += _limit_errors(frames)
    document = {"errors": errors, "original_number_of_unique_users": original,
                "filtered_number_of_unique_users": filtered, "segments_per_user_distributions": None,
                "share_of_users_per_segment_distribution": None, "demographics_distributions": None}
    if not errors:
        if "segments" in frames:
            with step("segments"):
                (document["segments_per_user_distributions"],
                 document["share_of_users_per_segment_distribution"]) = _segments_distributions(
                    reduced["segments"], matching_users, considered, matchable)
        if "demographics" in frames:
            with step("demographics"):
                document["demographics_distributions"] = _demographics_distribution(
                    reduced["demographics"], matching_users, considered, matchable)
    for users in user_sets.values():
        users.unpersist()
    return document
