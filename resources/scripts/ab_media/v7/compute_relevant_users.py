"""The relevant publisher users ("relevant_users.parquet"): from the embeddings, else the segments, else
the matching data."""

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

MATCHING = "/input/ingest_matching/dataset.parquet"
SEGMENTS = "/input/ingest_segments/dataset.parquet"
EMBEDDINGS = "/input/ingest_embeddings/embeddings.parquet"
has_segments = os.path.exists(SEGMENTS)
has_embeddings = os.path.exists(EMBEDDINGS)

with catch_safe_error():
    with qj.spark_session() as ss:
        qj.compute_relevant_users(
            temp_dir="/scratch",
            output_dir="/output",
            matching_path=MATCHING,
            segments_path=SEGMENTS if has_segments else None,
            embeddings_path=EMBEDDINGS if has_embeddings else None,
            ss=ss,
        )
