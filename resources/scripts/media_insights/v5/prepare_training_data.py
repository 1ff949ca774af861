"""The lookalike training data ("training_data.parquet", "training_data.json") from the relevant
users, their attributes (embeddings, else segments and demographics) and the overlap."""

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

RELEVANT_USERS = "/input/compute_relevant_users/relevant_users.parquet"
OVERLAP = "/input/overlap_basic/overlap.parquet"
OVERLAP_STATISTICS = "/input/overlap_basic/overlap.json"
MATCHING = "/input/ingest_matching/matching.parquet"
SEGMENTS = "/input/ingest_segments/segments.parquet"
DEMOGRAPHICS = "/input/ingest_demographics/demographics.parquet"
EMBEDDINGS = "/input/ingest_embeddings/embeddings.parquet"

with catch_safe_error():
    mdcr.load_config("/input/lm_dcr_config.json")
    demographics = DEMOGRAPHICS if os.path.exists(DEMOGRAPHICS) else None
    embeddings = EMBEDDINGS if os.path.exists(EMBEDDINGS) else None
    files = [RELEVANT_USERS, OVERLAP, MATCHING, SEGMENTS, demographics, embeddings]
    settings = mdcr.utils.get_spark_config([path for path in files if path is not None and os.path.exists(path)])
    with spark_session("/scratch", name="MDCR", config=settings) as ss:
        mdcr.prepare_training_data(
            ss=ss,
            segments_file=SEGMENTS,
            overlap_file=OVERLAP,
            overlap_statistics_file=OVERLAP_STATISTICS,
            relevant_users_path=RELEVANT_USERS,
            matching_file=MATCHING,
            temp_dir="/scratch",
            output_dir="/output",
            demographics_file=demographics,
            embeddings_file=embeddings,
        )
