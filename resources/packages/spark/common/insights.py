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


def _value_combinations(frame, columns):
    """One row per user of `frame`: "user_id" and "_values", the distinct combinations of
    `columns` among the user's rows (a null user id is one more row, as one group)."""
    from pyspark.sql import functions as F

    return frame.groupBy("user_id").agg(F.collect_set(F.struct(*columns)).alias("_values"))


def _grouped_distinct_counts(users, value_columns, column_sets, with_null_user=False):
    """{column tuple: {value tuple: distinct users}} for every set of `column_sets`, each in
    ascending order of the values, from one aggregation pass over `users`: rows of "user_id",
    "_values" (see _value_combinations) and the other columns of the sets, no two rows with the same
    user and the same other columns. Each row stands once for every distinct value of every set
    (the columns outside it left empty), marked by the set's position, so that counting rows counts
    distinct users without a further pass over the users; rows without a user id count as none,
    though their values are listed. with_null_user: in the empty set (all rows), rows without a
    user id count as one more user (as a distinct row of the users would)."""
    from pyspark.sql import functions as F

    columns = list(dict.fromkeys(column for key in column_sets for column in key))
    types = dict((field.name, field.dataType) for field in users.schema["_values"].dataType.elementType.fields)
    types.update((field.name, field.dataType) for field in users.schema.fields)

    def project(number, key):
        def keyed(values):
            return F.struct(F.lit(number).alias("_set"), *[
                ((values[column] if column in value_columns else F.col(column)) if column in key
                 else F.lit(None).cast(types[column])).alias(column) for column in columns])
        return keyed

    copies = F.flatten(F.array(*[F.array_distinct(F.transform("_values", project(number, key)))
                                 for number, key in enumerate(column_sets)]))
    expanded = users.select("user_id", F.explode(copies).alias("_copy")).select("user_id", "_copy.*")
    counted = [F.sum(F.col("user_id").isNotNull().cast("long")).alias("n")]
    if with_null_user:
        counted.append(F.max(F.col("user_id").isNull().cast("int")).alias("null_user"))
    rows = expanded.groupBy("_set", *columns).agg(*counted).collect()
    result = {tuple(key): {} for key in column_sets}
    for row in rows:
        key = column_sets[row["_set"]]
        count = row["n"] + ((row["null_user"] or 0) if with_null_user and not key else 0)
        result[tuple(key)][tuple(row[column] for column in key)] = count
    return {key: dict(sorted(counts.items(), key=lambda item: [utils.null_last(value) for value in item[0]]))
            for key, counts in result.items()}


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
        # Each user's distinct value combinations, kept for both counts below.
        combinations = _value_combinations(base, value_columns).cache()
        pairs = ss.read.parquet(overlap_path).select("user_id", "audience_type").distinct()
        matched = combinations.join(pairs, "user_id")
    with step("counts"):
        # Every distinct count in two aggregation passes, one over the publisher's users and one
        # over the matched users, with one grouping set per grouping; the noise is drawn in the
        # same order as ever: the total, the matched users per type, then per grouping.
        publisher = _grouped_distinct_counts(combinations, value_columns, [[], *groupings(with_demographics)],
                                             with_null_user=True)
        audience = _grouped_distinct_counts(
            matched, value_columns,
            [["audience_type"], *[["audience_type", *grouping] for grouping in groupings(with_demographics)]])
        combinations.unpersist()
        (total,) = publisher[()].values() if publisher[()] else (0,)
        total_publisher = noise(total)
        matched_exact = {key[0]: count for key, count in audience[("audience_type",)].items()}
        matched_noisy = {audience_type: noise(count) for audience_type, count in matched_exact.items()}
        # An audience without a type is listed too, after the others, as in the overlap statistics.
        audience_types = sorted((row["audience_type"] for row in
                                 ss.read.parquet(audiences_path).select("audience_type").distinct().collect()),
                                key=utils.null_last)
        possible = {column: sorted(key[0] for key in publisher[(column,)]) for column in value_columns}
        if drop_na_segments:
            possible["interest"] = [value for value in possible["interest"] if value != NOT_AVAILABLE]
    aggregations = {audience_type: [] for audience_type in audience_types}
    for grouping in groupings(with_demographics):
        with step("grouping", columns=grouping):
            addressable = {values: noise(count) for values, count in publisher[tuple(grouping)].items()}
            overlap_counts = {}
            for key, count in audience[("audience_type", *grouping)].items():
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
