"""Ingestion of the parties' uploads into Parquet tables: the publisher's header-less CSV files
(matching, segments, demographics, embeddings) and the advertiser's validated audiences. Each table
"<name>.parquet" is written under the temporary directory, copied into the output directory and
described by "<name>.ingest-metadata.json": the upload's file type and size in bytes, which the
Spark session takes as the table's size."""

import os
import shutil
import tempfile

from . import utils
from .helper import determine_num_embeddings
from .logger import get_logger
from .timing import timed, with_timer_report

logger = get_logger()
NA = "N/A"


def upload_size(path: str) -> int:
    """The bytes of a file, or of all files below a directory."""
    if os.path.isdir(path):
        return sum(os.path.getsize(os.path.join(root, name)) for root, _, names in os.walk(path) for name in names)
    return os.path.getsize(path)


def write_ingested_table(frame, output_dir: str, name: str, temp_dir: str, source_path: str, source_type: str):
    os.makedirs(temp_dir, exist_ok=True)
    os.makedirs(output_dir, exist_ok=True)
    scratch = tempfile.mkdtemp(dir=temp_dir)
    try:
        written = os.path.join(scratch, f"{name}.parquet")
        frame.write.mode("overwrite").parquet(written)
        target = os.path.join(output_dir, f"{name}.parquet")
        if os.path.isdir(target):
            shutil.rmtree(target)
        logger.info(f"Copying ingested table '{name}' to '{target}'")
        shutil.copytree(written, target)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    utils.write_json(os.path.join(output_dir, f"{name}.ingest-metadata.json"),
                     {"original_file_type": source_type, "orginal_file_size_bytes": upload_size(source_path)})


def _text_columns(*names):
    from pyspark.sql import types as T

    return T.StructType([T.StructField(name, T.StringType(), True) for name in names])


def _ingest_csv(ss, csv_path, schema, name, output_dir, temp_dir):
    frame = ss.read.csv(csv_path, schema=schema, header=False, sep=",", quote='"')
    write_ingested_table(frame, output_dir, name, temp_dir, csv_path, "csv")
    logger.info(f"Ingested {name}")


@with_timer_report
@timed("ingest_matching")
def ingest_matching(output_dir, csv_path, ss, temp_dir="/scratch", timer_ref=None):
    _ingest_csv(ss, csv_path, _text_columns("user_id", "matching_id"), "matching", output_dir, temp_dir)


@with_timer_report
@timed("ingest_segments")
def ingest_segments(output_dir, csv_path, ss, temp_dir="/scratch", timer_ref=None):
    _ingest_csv(ss, csv_path, _text_columns("user_id", "segment"), "segments", output_dir, temp_dir)


@with_timer_report
@timed("ingest_demographics")
def ingest_demographics(output_dir, csv_path, ss, temp_dir="/scratch", timer_ref=None):
    _ingest_csv(ss, csv_path, _text_columns("user_id", "age", "gender"), "demographics", output_dir, temp_dir)


@with_timer_report
@timed("ingest_embeddings")
def ingest_embeddings(output_dir, csv_path, ss, temp_dir="/scratch", timer_ref=None):
    from pyspark.sql import types as T

    count = determine_num_embeddings(csv_path)
    schema = T.StructType(list(_text_columns("user_id", "scope").fields)
                          + [T.StructField(f"e{index}", T.DoubleType(), True) for index in range(count)])
    _ingest_csv(ss, csv_path, schema, "embeddings", output_dir, temp_dir)


@with_timer_report
@timed("ingest_audiences")
def ingest_audiences(output_dir, path, ss, temp_dir="/scratch", timer_ref=None):
    """The validated audiences table without exact duplicate rows, and "report.json" with the rows
    read and the rows removed."""
    frame = ss.read.parquet(path)
    ingested = frame.count()
    unique = frame.dropDuplicates()
    kept = unique.count()
    logger.debug(f"Ingested {ingested} audience rows, {ingested - kept} of them duplicates")
    write_ingested_table(unique, output_dir, "audiences", temp_dir, path, "parquet")
    utils.write_json(os.path.join(output_dir, "report.json"),
                     {"audiences": {"num_ingested_rows": ingested, "num_deduplicated_rows": ingested - kept}})
