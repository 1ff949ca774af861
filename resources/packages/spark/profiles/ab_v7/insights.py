"""Audience insights: for every advertiser audience type and every segment, age and gender bucket of
the publisher's users, how strongly the audience is over- or under-represented, with noised and
rounded sizes ("segments.json")."""

import os
import secrets
import time

from . import utils, versions
from .error import MediaDcrError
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


def _grouped_columns(key: list) -> tuple:
    """The columns an aggregation groups by: its columns, each once. A column the aggregation lists
    twice is one grouping column; its records still list it, and each row its value, as often as the
    aggregation does."""
    return tuple(dict.fromkeys(key))


def _check_aggregations(aggregations: list) -> None:
    for number, key in enumerate(aggregations, start=1):
        if not key:
            raise MediaDcrError.from_safe(
                f"Aggregation {number} of {aggregations} is empty: an aggregation needs at least one column")


def _ratio(numerator, denominator):
    from pyspark.sql import functions as F

    return F.when(denominator.isNotNull() & (denominator != 0), numerator / denominator)


def _sort_key(value):
    """Spark's ascending order: empty values first, NaN after every other number."""
    if value is None:
        return (0,)
    if isinstance(value, float) and value != value:
        return (2,)
    return (1, value)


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
    from pyspark.sql import types as T

    logger.info("Starting to compute data insights")
    if aggregations_override:
        _check_aggregations(aggregations_override)
    round_audience_sql = make_round_audience_size_sql(audience_rounding_factor)
    round_segment_sql = make_round_segment_size_sql(segment_rounding_factor)
    noise, _ = make_add_noise_fn(add_noise)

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

    relevant = ss.read.parquet(relevant_users_path).select(USER_ID_COLUMN).distinct()
    matchable = ss.read.parquet(matching_path).select(USER_ID_COLUMN).distinct().join(relevant, USER_ID_COLUMN,
                                                                                      "left_semi")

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

    # Every count comes from two aggregation passes, one over the publisher's users and one over
    # the matched users, each with one grouping set per aggregation; the noise, seeded by the
    # hash of the group's values, is added here to the collected counts.
    overlap = ss.read.parquet(overlap_path).select(USER_ID_COLUMN, AUDIENCE_TYPE_COLUMN, "matching_id")
    matched = base.join(overlap, USER_ID_COLUMN, "inner").select(
        USER_ID_COLUMN, AUDIENCE_TYPE_COLUMN, SEGMENT_COLUMN, AGE_COLUMN, GENDER_COLUMN)
    keys = [list(key) for key in dict.fromkeys(_grouped_columns(key) for key in aggregations)]
    # The rows are distinct within each group over the user and the group's values (see
    # _grouped_counts), and whether a user is matchable is a property of the user: counts of ids
    # are distinct counts.
    publisher = _grouped_counts(base, [USER_ID_COLUMN, "matchable"], [[]] + keys, {
        "users": F.count(USER_ID_COLUMN),
        "matchable_users": F.count(F.when(F.col("matchable"), F.col(USER_ID_COLUMN))),
        # relevant users without an id count once, as a distinct row of the relevant users
        "null_user": F.max(F.col(USER_ID_COLUMN).isNull().cast("int")),
    })
    audience = _grouped_counts(matched, [USER_ID_COLUMN],
                               [[AUDIENCE_TYPE_COLUMN]] + [[AUDIENCE_TYPE_COLUMN, *key] for key in keys],
                               {"users": F.count(USER_ID_COLUMN)})
    audience_counts = {values[0]: noise(row["users"], row["_seed"])
                       for values, row in audience[(AUDIENCE_TYPE_COLUMN,)]}

    (_, totals), = publisher[()] or [((), {"users": 0, "matchable_users": 0, "null_user": 0})]
    raw_total = totals["users"] + (totals["null_user"] or 0)
    rounded_total = round_audience_size(raw_total, audience_rounding_factor)
    noised_matchable_total = noise(totals["matchable_users"])

    possible = {SEGMENT_COLUMN: sorted(row[0] for row in segments.select(SEGMENT_COLUMN).distinct().collect()
                                       if row[0] is not None)}
    pairs = [] if demographics is None else demographics.select(AGE_COLUMN, GENDER_COLUMN).distinct().collect()
    for number, column in enumerate((AGE_COLUMN, GENDER_COLUMN)):
        possible[column] = [] if demographics is None else sorted({NA if row[number] is None else row[number]
                                                                   for row in pairs})

    types_frame = ss.createDataFrame([(audience_type,) for audience_type in existing], f"{AUDIENCE_TYPE_COLUMN} string")
    counts_frame = ss.createDataFrame(list(audience_counts.items()), f"{AUDIENCE_TYPE_COLUMN} string, _audience_count int")
    records = {audience_type: [] for audience_type in existing}
    csv_paths = {}
    # The tables of all aggregations are worked out in one job: one frame with the aggregation's
    # position and the columns of every aggregation (empty outside its own).
    key_columns = list(dict.fromkeys(column for key in aggregations for column in key))
    key_types = {column: base.schema[column].dataType for column in key_columns}
    grids = []
    for number, key in enumerate(aggregations):
        group = _grouped_columns(key)
        segment_counts = ss.createDataFrame(
            [(*values, noise(row["users"], row["_seed"]), noise(row["matchable_users"], row["_seed"]))
             for values, row in publisher[group]],
            T.StructType([T.StructField(column, base.schema[column].dataType) for column in group]
                         + [T.StructField(name, T.IntegerType()) for name in ("segment_count", "segment_count_matchable")]))
        audience_segment = ss.createDataFrame(
            [(*values, noise(row["users"], row["_seed"])) for values, row in audience[(AUDIENCE_TYPE_COLUMN, *group)]],
            T.StructType([T.StructField(column, matched.schema[column].dataType)
                          for column in (AUDIENCE_TYPE_COLUMN, *group)]
                         + [T.StructField("segment_audience_type_count", T.IntegerType())]))
        grid = (types_frame.crossJoin(segment_counts)
                .join(audience_segment, [AUDIENCE_TYPE_COLUMN, *group], "left")
                .join(counts_frame, AUDIENCE_TYPE_COLUMN, "left"))
        share_matchable = _ratio(F.col("segment_count_matchable").cast("double"), F.lit(noised_matchable_total))
        share_overlap = _ratio(F.col("segment_audience_type_count").cast("double"), F.col("_audience_count"))
        grid = grid.select(
            AUDIENCE_TYPE_COLUMN, *group,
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
        grid = grid.filter(F.col(SIZE_COLUMN) != 0)
        if drop_na_segments and SEGMENT_COLUMN in key:
            grid = grid.filter(F.col(SEGMENT_COLUMN).isNotNull() & (F.col(SEGMENT_COLUMN) != F.lit(NA)))
        grids.append(grid.select(F.lit(number).alias("_aggregation"), AUDIENCE_TYPE_COLUMN, *[
            F.col(column) if column in key else F.lit(None).cast(key_types[column]).alias(column)
            for column in key_columns], *SHARE_COLUMNS, SIZE_COLUMN))
    tables = {number: [] for number in range(len(aggregations))}
    if grids:
        union = grids[0]
        for grid in grids[1:]:
            union = union.unionByName(grid)
        for row in union.collect():
            tables[row["_aggregation"]].append(row)
    for number, key in enumerate(aggregations):
        started = time.time()
        descriptor = [{"column": column, "possible_values": possible.get(column, [])} for column in key]
        columns = [*key, *SHARE_COLUMNS, *([] if hide_absolute_values_from_insights else [SIZE_COLUMN])]
        collected = sorted(tables[number], key=lambda row: [_sort_key(row[column])
                                                            for column in (AUDIENCE_TYPE_COLUMN, *key)])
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
        message = (f"Aggregation '{aggregations}' is done. Total time elapsed: {int(time.time() - started)} seconds.")
        (logger.info if versions.INSIGHTS_NEED_DEMOGRAPHIC_ROWS else logger.debug)(message)

    document = {} if hide_absolute_values_from_insights else {"total_publisher": rounded_total}
    document["audiences"] = [{"audience_type": audience_type, "aggregations": records[audience_type]}
                             for audience_type in existing]
    utils.write_json(os.path.join(output_dir, "segments.json"), document)
    base.unpersist()
    return csv_paths


def _grouped_counts(frame, user_columns, groupings, counts):
    """{grouping (column tuple): [(values, {name: count, "_seed": hash of the values})]}: the
    `counts` of `frame` per group of every grouping, in one aggregation pass: each row stands once
    for every grouping (the columns outside it left empty), marked by the grouping's position, and
    the rows of a group are made distinct over `user_columns` (the user id and the columns that
    hold one value per user) before they are counted, so that a user whose rows differ only in
    columns outside the grouping is one row of its group. `counts` read `user_columns` only."""
    from pyspark.sql import functions as F

    columns = list(dict.fromkeys(column for key in groupings for column in key))
    others = [name for name in user_columns if name not in columns]
    copies = F.array(*[F.struct(F.lit(number).alias("_set"), *[
        (F.col(column) if column in key else F.lit(None).cast(frame.schema[column].dataType)).alias(column)
        for column in columns])
        for number, key in enumerate(groupings)])
    expanded = frame.select(*others, F.explode(copies).alias("_copy")).select(*others, "_copy.*").distinct()
    seed = F.lit(None).cast("int")
    for number, key in enumerate(groupings):
        if key:
            seed = F.when(F.col("_set") == number, F.hash(*[F.col(column) for column in key])).otherwise(seed)
    rows = (expanded.groupBy("_set", *columns).agg(*[expression.alias(name) for name, expression in counts.items()])
            .withColumn("_seed", seed).collect())
    result = {tuple(key): [] for key in groupings}
    for row in rows:
        key = groupings[row["_set"]]
        result[tuple(key)].append((tuple(row[column] for column in key), row.asDict()))
    return result
