"""The overlap of the publisher's users with the advertiser's audiences, and its statistics."""

import os

from . import utils
from .logger import logger
from .timing import step, timed


def overlap(matching, audiences):
    """(user_id, audience_type, matching_id): one row per matched pair, with the smallest of the
    matching ids that link it."""
    from pyspark.sql import functions as F

    return (matching.join(audiences, "matching_id")
            .groupBy("user_id", "audience_type")
            .agg(F.min("matching_id").alias("matching_id"))
            .select("user_id", "audience_type", "matching_id"))


def overlap_statistics(audiences, pairs, noise, min_overlap_size):
    """[(audience_type, advertiser_size, overlap_size)] in audience-type order: noisy counts,
    overlap sizes below the minimum set to 0. Noise is drawn per type in that order, first the
    advertiser size, then the overlap size."""
    advertiser = {row["audience_type"]: row["count"] for row in audiences.groupBy("audience_type").count().collect()}
    matched = {row["audience_type"]: row["count"] for row in pairs.groupBy("audience_type").count().collect()}
    rows = []
    for audience_type in sorted(advertiser, key=utils.null_last):
        advertiser_size = noise(advertiser[audience_type])
        overlap_size = noise(matched.get(audience_type, 0))
        if overlap_size < min_overlap_size:
            overlap_size = 0
        rows.append((audience_type, advertiser_size, overlap_size))
    return rows


def statistics_document(rows, hide_absolute_values):
    if hide_absolute_values:
        return {"overlap_statistics": [{"audience_type": audience_type} for audience_type, _, _ in rows]}
    return {"overlap_statistics": [
        {"audience_type": audience_type, "advertiser_size": advertiser_size,
         "overlap_size": min(overlap_size, advertiser_size)}
        for audience_type, advertiser_size, overlap_size in rows
    ]}


@timed("overlap_basic")
def overlap_basic(ss, matching_path, audiences_path, min_overlap_size_in_statistics, output_dir, temp_dir,
                  add_noise, hide_absolute_values_from_insights):
    from pyspark.sql import types as T

    noise = utils.Noise(add_noise, utils.noise_seed(required=False) if add_noise else None)
    with step("import_data"):
        matching = ss.read.parquet(matching_path).select("user_id", "matching_id")
        audiences = ss.read.parquet(audiences_path).select("matching_id", "audience_type")
    with step("matching"):
        pairs = overlap(matching, audiences)
        pairs_path = utils.write_parquet(pairs, "overlap.parquet", output_dir, temp_dir)
        pairs = ss.read.parquet(pairs_path)
    with step("overlap_statistics"):
        rows = overlap_statistics(audiences, pairs, noise, min_overlap_size_in_statistics)
        schema = T.StructType([T.StructField("audience_type", T.StringType(), True),
                               T.StructField("advertiser_size", T.LongType(), False),
                               T.StructField("overlap_size", T.LongType(), False)])
        statistics = ss.createDataFrame(rows, schema).coalesce(1)
        utils.write_parquet(statistics, "overlap_statistics.parquet", output_dir, temp_dir)
        utils.write_json(os.path.join(output_dir, "overlap.json"),
                         statistics_document(rows, hide_absolute_values_from_insights), indent=2)
    logger.info(f"Overlap statistics: {rows}")
