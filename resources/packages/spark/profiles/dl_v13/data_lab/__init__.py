"""Statistics of a data lab's validated datasets, for the publisher who owns them (the build that
data labs of versions 13 and 14 carry).

`Config.load` reads "datalab_config.json" (see `qj_media_dcr_api.DataLabConfig`);
`compute_statistics` runs one query over the Parquet dataset of every dataset the lab has and
returns the `qj_media_dcr_api.DataLabStatistics` document as plain JSON values. This build gives
the size of each dataset only (rows, users, distinct matching ids, segments and scopes, and the
number of embedding columns); the users matched with the matching dataset and the users per value
are null.
"""

import os
import re

from qj_media_dcr_api import (DATASET_LABELS, DataLabConfig, DataLabStatistics, DemographicsStatistics,
                              EmbeddingsStatistics, SegmentsStatistics, UsersStatistics)

from ..error import MediaDcrError
from ..timing import timed, with_timer_report

__all__ = ["Config", "compute_statistics"]

# Per dataset: the statistics record and the query that fills it from the view of that name.
QUERIES = {
    "users": (UsersStatistics, "SELECT COUNT(*) AS num_rows, COUNT(DISTINCT user_id) AS num_users, "
                               "COUNT(DISTINCT matching_id) AS num_matching_ids FROM users"),
    "segments": (SegmentsStatistics, "SELECT COUNT(*) AS num_rows, COUNT(DISTINCT user_id) AS num_users, "
                                     "COUNT(DISTINCT segment) AS num_segments FROM segments"),
    "demographics": (DemographicsStatistics, "SELECT COUNT(*) AS num_rows, COUNT(DISTINCT user_id) AS num_users "
                                             "FROM demographics"),
    "embeddings": (EmbeddingsStatistics, "SELECT COUNT(*) AS num_rows, COUNT(DISTINCT user_id) AS num_users, "
                                         "COUNT(DISTINCT scope) AS num_scopes FROM embeddings"),
}
EMBEDDING_COLUMN = re.compile(r"e\d+")


class Config(DataLabConfig):
    """"datalab_config.json"; a file that cannot be used is a safe error naming the problem."""

    @classmethod
    def load(cls, path: str) -> "Config":
        return cls.read(path, MediaDcrError.from_safe)


@with_timer_report
@timed("compute_statistics")
def compute_statistics(output_dir, ss, config: DataLabConfig, timer_ref=None) -> dict:
    """The statistics document of the lab's datasets; leaves "timer_report.csv" in `output_dir`."""
    from py4j.protocol import Py4JError
    from pyspark.errors import PySparkException

    statistics = {}
    for name, path in config.datasets().items():
        label = DATASET_LABELS[name]
        if not os.path.exists(path):
            raise MediaDcrError.from_safe(f"The {label} dataset does not exist at '{path}'")
        record, query = QUERIES[name]
        with timer_ref.nested(name):
            try:
                frame = ss.read.parquet(path)
                frame.createOrReplaceTempView(name)
                values = ss.sql(query).first().asDict()
            except (PySparkException, Py4JError) as error:
                raise MediaDcrError(f"The {label} dataset at '{path}' cannot be read as Parquet or lacks a column its "
                                    "statistics need", str(error)) from None
        if name == "embeddings":
            values["num_embeddings"] = sum(1 for column in frame.columns if EMBEDDING_COLUMN.fullmatch(column))
        statistics[name] = record(**values)
    return DataLabStatistics(**statistics).model_dump()
