"""Data-lab statistics over Spark data frames: per column the number of values, of missing values
and of distinct values. Spark is imported by the caller's session; this module needs only the
data frame."""


def column_statistics(frame):
    """{column: {"count", "null_count", "distinct_count"}} of a Spark data frame, in one pass."""
    from pyspark.sql import functions as F

    aggregates = []
    for column in frame.columns:
        aggregates += [F.count(F.col(column)).alias(f"{column}\0count"),
                       F.sum(F.col(column).isNull().cast("long")).alias(f"{column}\0null_count"),
                       F.countDistinct(F.col(column)).alias(f"{column}\0distinct_count")]
    row = frame.agg(*aggregates).first().asDict() if aggregates else {}
    statistics = {column: {} for column in frame.columns}
    for key, value in row.items():
        column, name = key.split("\0")
        statistics[column][name] = int(value or 0)
    return statistics
