"""Audience insights: for every advertiser audience type and every segment, age and gender bucket of
the publisher's users, how strongly the audience is over- or under-represented, with noised and
rounded sizes ("segments.json")."""

import os
import secrets
import time

from . import utils, versions
from .ingest import NA
from .logger import get_logger
from .overlap import METADATA_FILE, OverlapMetadata
from .rounding import (AUDIENCE_ROUNDING, ROUND_FLOATS_TO, SEGMENT_ROUNDING, make_add_noise_fn,
                       make_round_audience_size_sql, make_round_segment_size_sql, round_audience_size)
from .timing import timed, with_timer_report

logger = get_logger()
USER_ID_COLUMN = "user_id"
SEGMENT_COLUMN = "interest"
AGE_COLUMN = "age"
GENDER_COLUMN = "gender"
AUDIENCE_TYPE_COLUMN = "audience_type"
SHARE_COLUMNS = ["affinity_ratio", "share_in_overlap", "share_in_matchable_audience"]
SIZE_COLUMN = "addressable_audience_size"


def default_aggregations(with_demographics: bool) -> list:
    if not with_demographics:
        return [[SEGMENT_COLUMN]]
    return [[SEGMENT_COLUMN], [AGE_COLUMN], [GENDER_COLUMN], [SEGMENT_COLUMN, AGE_COLUMN],
            [SEGMENT_COLUMN, GENDER_COLUMN], [AGE_COLUMN, GENDER_COLUMN]]


def _ratio(numerator, denominator):
    from pyspark.sql import functions as F

    return F.when(denominator.isNotNull() & (denominator != 0), numerator / denominator)


def _csv_name(audience_type: str, key: list) -> str:
    return f"{audience_type.replace(' ', '-')}_{'-'.join(key)}.csv"


@with_timer_report
@timed("data_insights")
def compute_data_insights(segments_path, relevant_users_path, overlap_path, matching_path, ss,
                          audience_rounding_factor=AUDIENCE_ROUNDING, segment_rounding_factor=SEGMENT_ROUNDING,
                          demographics_path=None, round_floats_to=ROUND_FLOATS_TO, output_dir="/output",
                          temp_dir="/scratch", drop_na_segments=True, store_results_as_csv=False,
                          aggregations_override=None, add_noise=True, hide_absolute_values_from_insights=False,
                          timer_ref=None):
    from pyspark.sql import functions as F

    logger.info("Starting to compute data insights")
    round_audience_sql = make_round_audience_size_sql(audience_rounding_factor)
    round_segment_sql = make_round_segment_size_sql(segment_rounding_factor)
    noise, noise_udf = make_add_noise_fn(add_noise)

    demographics = None
    if demographics_path is not None:
        demographics = ss.read.parquet(demographics_path)
        if versions.INSIGHTS_NEED_DEMOGRAPHIC_ROWS and demographics.limit(1).count() == 0:
            demographics = None

    metadata = OverlapMetadata.from_file(os.path.join(os.path.dirname(overlap_path.rstrip("/")), METADATA_FILE))
    existing = list(metadata.audiences)
    dropped = set()
    for audience_type, counts in metadata.audiences.items():
        shown = (counts.overlap_count_noised_rounded if add_noise
                 else round_audience_size(counts.overlap_count, audience_rounding_factor))
        if shown == 0:
            dropped.add(audience_type)
    aggregations = aggregations_override or default_aggregations(demographics is not None)

    relevant = utils.persist(ss.read.parquet(relevant_users_path).select(USER_ID_COLUMN).distinct())
    matchable = utils.persist(ss.read.parquet(matching_path).select(USER_ID_COLUMN).distinct()
                              .join(relevant, USER_ID_COLUMN, "left_semi"))

    with timer_ref.nested("publisher_base"):
        segments = ss.read.parquet(segments_path).select(USER_ID_COLUMN, F.col("segment").alias(SEGMENT_COLUMN))
        base = relevant.join(segments, USER_ID_COLUMN, "left")
        if demographics is not None:
            base = base.join(demographics.select(USER_ID_COLUMN, AGE_COLUMN, GENDER_COLUMN), USER_ID_COLUMN, "left")
            for column in (AGE_COLUMN, GENDER_COLUMN):
                value = F.col(column)
                base = base.withColumn(column, F.when(value.isNull() | (F.trim(value) == F.lit("")), F.lit(NA))
                                       .otherwise(value))
        else:
            base = base.withColumn(AGE_COLUMN, F.lit(NA)).withColumn(GENDER_COLUMN, F.lit(NA))
        base = base.withColumn(SEGMENT_COLUMN, F.coalesce(F.col(SEGMENT_COLUMN), F.lit(NA)))
        marked = matchable.withColumn("_matchable", F.lit(True))
        base = base.join(marked, USER_ID_COLUMN, "left")
        base = utils.persist(base.withColumn("matchable", F.coalesce(F.col("_matchable"), F.lit(False)))
                             .drop("_matchable"))

    overlap = ss.read.parquet(overlap_path).select(USER_ID_COLUMN, AUDIENCE_TYPE_COLUMN, "matching_id")
    matched = utils.persist(base.join(overlap, USER_ID_COLUMN, "inner").select(
        USER_ID_COLUMN, "matching_id", AUDIENCE_TYPE_COLUMN, SEGMENT_COLUMN, AGE_COLUMN, GENDER_COLUMN))
    audience_counts = {row[0]: row[1] for row in matched.groupBy(AUDIENCE_TYPE_COLUMN).agg(
        noise_udf(F.countDistinct(USER_ID_COLUMN), F.hash(AUDIENCE_TYPE_COLUMN)).alias("count")).collect()}

    raw_total = relevant.count()
    rounded_total = round_audience_size(raw_total, audience_rounding_factor)
    noised_matchable_total = noise(matchable.count())

    possible = {SEGMENT_COLUMN: sorted(row[0] for row in segments.select(SEGMENT_COLUMN).distinct().collect()
                                       if row[0] is not None)}
    for column in (AGE_COLUMN, GENDER_COLUMN):
        possible[column] = [] if demographics is None else sorted(
            {NA if row[0] is None else row[0] for row in demographics.select(column).distinct().collect()})

    types_frame = ss.createDataFrame([(audience_type,) for audience_type in existing], f"{AUDIENCE_TYPE_COLUMN} string")
    counts_frame = ss.createDataFrame(list(audience_counts.items()), f"{AUDIENCE_TYPE_COLUMN} string, _audience_count int")
    records = {audience_type: [] for audience_type in existing}
    csv_paths = {}
    for key in aggregations:
        started = time.time()
        descriptor = [{"column": column, "possible_values": possible.get(column, [])} for column in key]
        seed = F.hash(*[F.col(column) for column in key])
        segment_counts = utils.persist(base.groupBy(*key).agg(
            noise_udf(F.countDistinct(USER_ID_COLUMN), seed).alias("segment_count"),
            noise_udf(F.countDistinct(F.when(F.col("matchable"), F.col(USER_ID_COLUMN))), seed)
            .alias("segment_count_matchable")))
        audience_segment = utils.persist(matched.groupBy(AUDIENCE_TYPE_COLUMN, *key).agg(
            noise_udf(F.countDistinct(USER_ID_COLUMN), F.hash(F.col(AUDIENCE_TYPE_COLUMN), *[F.col(c) for c in key]))
            .alias("segment_audience_type_count")))
        grid = (types_frame.crossJoin(segment_counts)
                .join(audience_segment, [AUDIENCE_TYPE_COLUMN, *key], "left")
                .join(counts_frame, AUDIENCE_TYPE_COLUMN, "left"))
        share_matchable = _ratio(F.col("segment_count_matchable").cast("double"), F.lit(noised_matchable_total))
        share_overlap = _ratio(F.col("segment_audience_type_count").cast("double"), F.col("_audience_count"))
        grid = grid.select(
            AUDIENCE_TYPE_COLUMN, *key,
            F.col("segment_count").alias("_addressable"),
            F.coalesce(F.col("segment_audience_type_count"), F.lit(0)).alias("_overlap"),
            F.coalesce(share_matchable, F.lit(0.0)).alias("share_in_matchable_audience"),
            F.coalesce(share_overlap, F.lit(0.0)).alias("share_in_overlap"),
            _ratio(F.coalesce(share_overlap, F.lit(0.0)), share_matchable).alias("affinity_ratio"))
        grid = grid.filter(F.col("affinity_ratio").isNotNull())
        if dropped:
            grid = grid.filter(~F.col(AUDIENCE_TYPE_COLUMN).isin(*[F.lit(value) for value in sorted(dropped)]))
        grid = grid.withColumn("_overlap", round_segment_sql(F.col("_overlap"))).filter(F.col("_overlap") != 0)
        for column in SHARE_COLUMNS:
            grid = grid.withColumn(column, F.bround(F.col(column), round_floats_to))
        grid = grid.withColumn(SIZE_COLUMN, round_audience_sql(F.col("_addressable")))
        grid = grid.orderBy(AUDIENCE_TYPE_COLUMN, *key).filter(F.col(SIZE_COLUMN) != 0)
        if drop_na_segments and SEGMENT_COLUMN in key:
            grid = grid.filter(F.col(SEGMENT_COLUMN).isNotNull() & (F.col(SEGMENT_COLUMN) != F.lit(NA)))
        columns = [*key, *SHARE_COLUMNS, *([] if hide_absolute_values_from_insights else [SIZE_COLUMN])]
        collected = grid.select(AUDIENCE_TYPE_COLUMN, *columns).collect()
        for audience_type in existing:
            rows = [[row[column] for column in columns] for row in collected if row[AUDIENCE_TYPE_COLUMN] == audience_type]
            records[audience_type].append({"id": secrets.token_hex(32), "aggregation": descriptor,
                                           "audience_type": audience_type, "rows": rows, "columns": columns})
            if store_results_as_csv:
                import csv

                path = os.path.join(output_dir, _csv_name(audience_type, key))
                with open(path, "w", newline="") as target:
                    writer = csv.writer(target)
                    writer.writerow(columns)
                    writer.writerows(rows)
                csv_paths.setdefault(audience_type, {})[tuple(key)] = path
        segment_counts.unpersist()
        audience_segment.unpersist()
        message = (f"Aggregation '{aggregations}' is done. Total time elapsed: {int(time.time() - started)} seconds.")
        (logger.info if versions.INSIGHTS_NEED_DEMOGRAPHIC_ROWS else logger.debug)(message)

    document = {} if hide_absolute_values_from_insights else {"total_publisher": rounded_total}
    document["audiences"] = [{"audience_type": audience_type, "aggregations": records[audience_type]}
                             for audience_type in existing]
    utils.write_json(os.path.join(output_dir, "segments.json"), document)
    for frame in (matched, base, matchable, relevant):
        frame.unpersist()
    return csv_paths
