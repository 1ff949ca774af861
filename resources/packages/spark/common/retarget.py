"""Retargeting: the advertiser's audiences among the publisher's users (the overlap)."""

import os

from . import utils
from .error import MediaDcrError


def statistics_rows(ss, overlap_path):
    """The rows of "overlap_statistics.parquet" beside the overlap, in audience-type order."""
    path = os.path.join(os.path.dirname(overlap_path.rstrip("/")), "overlap_statistics.parquet")
    rows = ss.read.parquet(path).collect()
    return sorted(((row["audience_type"], row["overlap_size"]) for row in rows), key=lambda row: row[0])


def available(ss, overlap_path):
    return [{"audience_type": audience_type, "size": size} for audience_type, size in statistics_rows(ss, overlap_path)]


def write_users(ss, audience_type, overlap_path, output_csv_path, temp_dir):
    """The users of the overlap for the audience type, in ascending order."""
    from pyspark.sql import functions as F

    users = (ss.read.parquet(overlap_path).filter(F.col("audience_type") == F.lit(audience_type))
             .select("user_id").distinct())
    if users.limit(1).count() == 0:
        raise MediaDcrError.from_safe(f"Audience type '{audience_type}' does not exist")
    utils.write_df_as_single_file(users.orderBy("user_id"), output_csv_path, temp_dir)
