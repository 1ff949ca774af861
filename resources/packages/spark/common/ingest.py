"""Ingestion of the parties' datasets: header-less CSV (or the validated Parquet dataset of the
audiences) into Parquet datasets, written under scratch and copied into the output directory."""

import csv
import os

from . import utils
from .error import MediaDcrError
from .logger import logger
from .timing import step, timed


def _string_schema(columns):
    from pyspark.sql import types as T

    return T.StructType([T.StructField(name, T.StringType(), True) for name in columns])


def _ingest_csv(ss, csv_path, schema, name, output_dir, temp_dir):
    with step("import_data"):
        df = ss.read.csv(csv_path, schema=schema, header=False)
    with step("write"):
        utils.write_parquet(df, name, output_dir, temp_dir)
    logger.info(f"Ingested {name}")


@timed("ingest_matching")
def ingest_matching(output_dir, ss, csv_path, temp_dir):
    _ingest_csv(ss, csv_path, _string_schema(["user_id", "matching_id"]), "matching.parquet",
                output_dir, temp_dir)


@timed("ingest_segments")
def ingest_segments(output_dir, ss, csv_path, temp_dir):
    _ingest_csv(ss, csv_path, _string_schema(["user_id", "segment"]), "segments.parquet",
                output_dir, temp_dir)


@timed("ingest_demographics")
def ingest_demographics(output_dir, ss, csv_path, temp_dir):
    _ingest_csv(ss, csv_path, _string_schema(["user_id", "age", "gender"]), "demographics.parquet",
                output_dir, temp_dir)


def count_embeddings(csv_path) -> int:
    """The number of embedding values: the columns of the first line beyond user id and scope."""
    with open(csv_path, newline="") as source:
        first = next(csv.reader(source), None)
    if first is None:
        raise MediaDcrError.from_safe("Unable to determine number of embeddings")
    if len(first) <= 2:
        raise MediaDcrError.from_safe("Number of embeddings cannot be zero")
    return len(first) - 2


@timed("ingest_embeddings")
def ingest_embeddings(output_dir, ss, csv_path, temp_dir):
    from pyspark.sql import types as T

    count = count_embeddings(csv_path)
    schema = T.StructType(
        [T.StructField("user_id", T.StringType(), True), T.StructField("scope", T.StringType(), True)]
        + [T.StructField(f"e{index}", T.DoubleType(), True) for index in range(count)])
    _ingest_csv(ss, csv_path, schema, "embeddings.parquet", output_dir, temp_dir)


@timed("ingest_audiences")
def ingest_audiences(output_dir, ss, path, temp_dir):
    with step("import_data"):
        if path.rstrip("/").endswith(".parquet"):
            df = ss.read.parquet(path).select("matching_id", "audience_type")
        else:
            df = ss.read.csv(path, schema=_string_schema(["matching_id", "audience_type"]), header=False)
        ingested = df.count()
    with step("deduplicate"):
        unique = df.dropDuplicates()
        utils.write_parquet(unique, "audiences.parquet", output_dir, temp_dir)
        kept = ss.read.parquet(os.path.join(temp_dir, "audiences.parquet")).count()
    report = {"audiences": {"num_ingested_rows": ingested, "num_deduplicated_rows": ingested - kept}}
    utils.write_json(os.path.join(output_dir, "report.json"), report)
    logger.info(f"Ingested audiences: {report}")
