"""Ingestion of the publisher's raw embeddings file."""

from . import utils
from .helper import determine_num_embeddings
from .timing import timed, with_timer_report

NA = "N/A"


@with_timer_report
@timed("ingest_embeddings")
def ingest_embeddings(output_dir, ss, csv_path, temp_dir, timer_ref=None):
    from pyspark.sql import types as T

    count = determine_num_embeddings(csv_path)
    schema = T.StructType(
        [T.StructField("user_id", T.StringType(), False), T.StructField("scope", T.StringType(), False)]
        + [T.StructField(f"e{index}", T.DoubleType(), False) for index in range(count)])
    frame = ss.read.csv(csv_path, schema=schema, header=False, sep=",", quote='"')
    utils.write_dataframe_to_parquet(frame, output_dir, "embeddings", temp_dir)
