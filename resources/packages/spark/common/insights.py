"""Audience insights: how the advertiser's audiences, as matched to the publisher's users, are
spread over the publisher's segments and demographics compared with the whole population."""

import os
import secrets

from . import insights_pandas as tables
from . import utils
from .logger import logger
from .timing import step, timed

NOT_AVAILABLE = tables.NOT_AVAILABLE


def groupings(with_demographics: bool):
    if not with_demographics:
        return [["interest"]]
    return [["interest"], ["age"], ["gender"], ["interest", "age"], ["interest", "gender"], ["age", "gender"]]


def _distinct_counts(df, columns):
    """{value tuple: distinct users} over `columns`, in ascending order of the values."""
    from pyspark.sql import functions as F

    rows = df.groupBy(*columns).agg(F.countDistinct("user_id").alias("n")).collect()
    counts = {tuple(row[column] for column in columns): row["n"] for row in rows}
    return dict(sorted(counts.items()))


@timed("data_insights")
def compute_data_insights(segments_path, relevant_users_path, overlap_path, matching_path, audiences_path,
                          min_postmatch_postround_segment_size, min_overlap_size_in_statistics, ss,
                          demographics_path=None, round_floats_to=3, output_dir=None, temp_dir=None,
                          drop_na_segments=True, store_results_as_csv=False, add_noise=True,
                          hide_absolute_values_from_insights=False):
    from pyspark.sql import functions as F

    if store_results_as_csv:
        raise ValueError("insights are written as JSON only")
    noise = utils.Noise(add_noise, utils.noise_seed(required=True))
    with_demographics = demographics_path is not None
    value_columns = ["interest", *(["age", "gender"] if with_demographics else [])]
    with step("publisher_base"):
        users = ss.read.parquet(relevant_users_path).select("user_id").distinct()
        segments = ss.read.parquet(segments_path).select("user_id", F.col("segment").alias("interest"))
        base = users.join(segments, "user_id", "left")
        if with_demographics:
            demographics = ss.read.parquet(demographics_path).select("user_id", "age", "gender")
            base = base.join(demographics, "user_id", "left")
        for column in value_columns:
            base = base.withColumn(column, F.coalesce(F.col(column), F.lit(NOT_AVAILABLE)))
        base = base.cache()
        pairs = ss.read.parquet(overlap_path).select("user_id", "audience_type").distinct()
        matched = base.join(pairs, "user_id").cache()
    with step("counts"):
        total_publisher = noise(users.count())
        matched_exact = {key[0]: count for key, count in _distinct_counts(matched, ["audience_type"]).items()}
        matched_noisy = {audience_type: noise(count) for audience_type, count in matched_exact.items()}
        audience_types = sorted(row["audience_type"] for row in
                                ss.read.parquet(audiences_path).select("audience_type").distinct().collect())
        possible = {column: sorted(row[column] for row in base.select(column).distinct().collect())
                    for column in value_columns}
        if drop_na_segments:
            possible["interest"] = [value for value in possible["interest"] if value != NOT_AVAILABLE]
    aggregations = {audience_type: [] for audience_type in audience_types}
    for grouping in groupings(with_demographics):
        with step("grouping", columns=grouping):
            addressable = {values: noise(count) for values, count in _distinct_counts(base, grouping).items()}
            overlap_counts = {}
            for key, count in _distinct_counts(matched, ["audience_type", *grouping]).items():
                overlap_counts[(key[0], key[1:])] = noise(count)
            table = tables.grouping_table(
                grouping, audience_types, addressable, overlap_counts, matched_noisy, matched_exact,
                total_publisher, min_postmatch_postround_segment_size, min_overlap_size_in_statistics,
                round_floats_to, drop_na_segments)
            columns = tables.output_columns(grouping, hide_absolute_values_from_insights)
            for audience_type in audience_types:
                aggregations[audience_type].append({
                    "id": secrets.token_hex(32),
                    "aggregation": [{"column": column, "possible_values": possible.get(column, [])}
                                    for column in grouping],
                    "audience_type": audience_type,
                    "rows": tables.rows_of(table, audience_type, columns),
                    "columns": columns,
                })
    document = {} if hide_absolute_values_from_insights else {"total_publisher": total_publisher}
    document["audiences"] = [{"audience_type": audience_type, "aggregations": aggregations[audience_type]}
                             for audience_type in audience_types]
    utils.write_json(os.path.join(output_dir, "segments.json"), document)
    logger.info(f"Insights for {len(audience_types)} audience types")
