"""The publisher's population ("relevant_users.parquet"): from the embeddings when present, else
from the segments."""

import os
import sys
import tarfile

PACKAGE_DIR = "/tmp/qj-media-dcr"
os.makedirs(PACKAGE_DIR, exist_ok=True)
with tarfile.open("/input/qj_media_dcr.tar.gz") as archive:
    # The room's own package archive, extracted with the data filter where Python has it.
    archive.extractall(PACKAGE_DIR, **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.insert(0, PACKAGE_DIR)

import qj_media_dcr as mdcr  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402
from kelvarion_util.spark import spark_session  # noqa: E402

EMBEDDINGS = "/input/ingest_embeddings/embeddings.parquet"
SEGMENTS = "/input/ingest_segments/segments.parquet"

with catch_safe_error():
    mdcr.load_config("/input/lm_dcr_config.json")
    embeddings = EMBEDDINGS if os.path.exists(EMBEDDINGS) else None
    segments = SEGMENTS if os.path.exists(SEGMENTS) else None
    files = [path for path in (embeddings, segments) if path is not None]
    with spark_session("/scratch", name="MDCR", config=mdcr.utils.get_spark_config(files)) as ss:
        mdcr.compute_relevant_users(output_dir="/output", ss=ss, segments_path=segments,
                                    embeddings_path=embeddings, temp_dir="/scratch")
