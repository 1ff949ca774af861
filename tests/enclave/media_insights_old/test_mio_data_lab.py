"""The data-lab statistics that the version 3 package carries, on a local Spark session."""

from pipeline_fixtures.fixtures import spark  # noqa: F401  one local Spark session per module


def test_column_statistics(packages, spark):  # noqa: F811
    data_lab = packages(3).data_lab
    frame = spark.createDataFrame([("u1", "a", 1.0), ("u2", None, 2.0), ("u2", "a", None)],
                                  "user_id string, segment string, score double")
    assert data_lab.column_statistics(frame) == {
        "user_id": {"count": 3, "null_count": 0, "distinct_count": 2},
        "segment": {"count": 2, "null_count": 1, "distinct_count": 1},
        "score": {"count": 2, "null_count": 1, "distinct_count": 2},
    }
    assert data_lab.column_statistics(spark.createDataFrame([], "user_id string")) == {
        "user_id": {"count": 0, "null_count": 0, "distinct_count": 0}}
