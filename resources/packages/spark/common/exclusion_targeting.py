"""Exclusion targeting: the publisher's users outside an advertiser audience."""

from . import retarget, utils


def available(ss, overlap_path, matching_path):
    """Per audience type: the publisher's distinct matching ids less the audience's overlap size
    (never below 0)."""
    matching_ids = ss.read.parquet(matching_path).select("matching_id").distinct().count()
    return [{"audience_type": audience_type, "size": max(matching_ids - size, 0)}
            for audience_type, size in retarget.statistics_rows(ss, overlap_path)]


def write_users(ss, audience_type, overlap_path, matching_path, output_csv_path, temp_dir):
    """The publisher's distinct users that are not in the overlap for the audience type, in
    ascending order."""
    from pyspark.sql import functions as F

    users = ss.read.parquet(matching_path).select("user_id").distinct()
    audience = ss.read.parquet(overlap_path).filter(F.col("audience_type") == F.lit(audience_type)).select("user_id")
    outside = users.join(audience, "user_id", "left_anti").orderBy("user_id")
    utils.write_df_as_single_file(outside, output_csv_path, temp_dir)
