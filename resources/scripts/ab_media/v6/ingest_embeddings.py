"""Ingests the publisher's raw embeddings file (CSV: user id, scope, values) as "embeddings.parquet";
nothing when the file is missing or empty."""

import os
import sys
import tarfile

os.makedirs("/tmp/qj-media-dcr", exist_ok=True)
with tarfile.open("/input/qj_media_dcr.tar.gz") as archive:
    # The room's own package archive, extracted with the data filter where Python has it.
    archive.extractall("/tmp/qj-media-dcr", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/qj-media-dcr")

import qj_media_dcr as qj  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402

EMBEDDINGS = "/input/embeddings"

with catch_safe_error():
    if os.path.exists(EMBEDDINGS) and os.path.getsize(EMBEDDINGS) > 0:
        qj.load_config("/input/config.json")
        with qj.spark_session(input_files=[EMBEDDINGS]) as ss:
            qj.ingest_embeddings(output_dir="/output", csv_path=EMBEDDINGS, ss=ss, temp_dir="/scratch")
