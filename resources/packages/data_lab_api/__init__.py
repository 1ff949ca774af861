"""qj_media_dcr_api: the documents of a data lab's statistics, shared by every build of the
statistics package that data labs carry.

- `DataLabConfig`: "datalab_config.json", where each of the lab's validated datasets lies inside
  the statistics container. "dataset_users" (the matching dataset) is required; the segments,
  demographics and embeddings members may be null or absent when the lab has no such dataset.
- `DataLabStatistics`: the statistics result the publisher retrieves ("statistics.json"). A
  dataset the lab does not have is null. Members that a build does not compute are null as well,
  so that every build writes the same document shape.

Counts of users are counts of distinct "user_id" values.
"""

from __future__ import annotations

import json

from pydantic import BaseModel, ConfigDict, ValidationError

__all__ = [
    "DATASET_LABELS", "ConfigurationError", "DataLabConfig", "DataLabStatistics", "DatasetConfig",
    "DemographicsStatistics", "EmbeddingsStatistics", "SegmentsStatistics", "UsersStatistics", "ValueCount",
]


# Dataset name in the configuration and the statistics -> the name the publisher knows it by (the
# dataset's node in the data lab).
DATASET_LABELS = {"users": "matching", "segments": "segments", "demographics": "demographics",
                  "embeddings": "embeddings"}


class ConfigurationError(ValueError):
    """A configuration file that cannot be used; the text names the file and the problem (never
    the values it holds)."""


class DatasetConfig(BaseModel):
    model_config = ConfigDict(frozen=True)

    path: str


class DataLabConfig(BaseModel):
    """The datasets of a data lab. Unknown members are ignored."""

    model_config = ConfigDict(frozen=True)

    dataset_users: DatasetConfig
    dataset_segments: DatasetConfig | None = None
    dataset_demographics: DatasetConfig | None = None
    dataset_embeddings: DatasetConfig | None = None

    @classmethod
    def read(cls, path: str, error=ConfigurationError):
        """The configuration in the file `path`. A file that cannot be used raises `error(text)`
        (by default a `ConfigurationError`), the text naming the file and the problem."""
        try:
            with open(path, "rb") as source:
                text = source.read()
        except FileNotFoundError:
            raise error(f"The data lab configuration '{path}' does not exist") from None
        except OSError as failure:
            raise error(f"The data lab configuration '{path}' cannot be read: {failure.strerror}") from None
        try:
            document = json.loads(text)
        except (UnicodeDecodeError, json.JSONDecodeError) as failure:
            reason = failure.msg if isinstance(failure, json.JSONDecodeError) else "it is not UTF-8 text"
            raise error(f"The data lab configuration '{path}' is not valid JSON: {reason}") from None
        try:
            return cls.model_validate(document)
        except ValidationError as failure:
            problems = "; ".join(
                (".".join(str(part) for part in problem["loc"]) or "the document") + ": " + problem["msg"]
                for problem in failure.errors(include_url=False, include_input=False))
            raise error(f"The data lab configuration '{path}' is invalid: {problems}") from None

    def datasets(self) -> dict[str, str]:
        """Dataset name ("users", "segments", "demographics", "embeddings") -> path, for the
        datasets the lab has, in that order."""
        members = {"users": self.dataset_users, "segments": self.dataset_segments,
                   "demographics": self.dataset_demographics, "embeddings": self.dataset_embeddings}
        return {name: member.path for name, member in members.items() if member is not None}


class ValueCount(BaseModel):
    """The users having one value (null: the value is missing)."""

    value: str | None
    num_users: int


class UsersStatistics(BaseModel):
    """The matching dataset ("user_id", "matching_id")."""

    num_rows: int
    num_users: int
    num_matching_ids: int


class SegmentsStatistics(BaseModel):
    """The segments dataset ("user_id", "segment"); `num_users_matched`: its users that the
    matching dataset has."""

    num_rows: int
    num_users: int
    num_segments: int
    num_users_matched: int | None = None
    users_per_segment: list[ValueCount] | None = None


class DemographicsStatistics(BaseModel):
    """The demographics dataset ("user_id", "age", "gender")."""

    num_rows: int
    num_users: int
    num_users_matched: int | None = None
    users_per_age: list[ValueCount] | None = None
    users_per_gender: list[ValueCount] | None = None


class EmbeddingsStatistics(BaseModel):
    """The embeddings dataset ("user_id", "scope", "e0", "e1", ...); `num_embeddings`: the number
    of embedding columns."""

    num_rows: int
    num_users: int
    num_scopes: int
    num_embeddings: int
    num_users_matched: int | None = None
    users_per_scope: list[ValueCount] | None = None


class DataLabStatistics(BaseModel):
    users: UsersStatistics
    segments: SegmentsStatistics | None = None
    demographics: DemographicsStatistics | None = None
    embeddings: EmbeddingsStatistics | None = None
