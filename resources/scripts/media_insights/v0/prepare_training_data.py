"""The lookalike model's training data per scope; the working database is removed afterwards."""

import os
import sys
import tarfile

os.makedirs("/tmp/qj-media-dcr", exist_ok=True)
with tarfile.open("/input/qj_media_dcr.tar.gz") as archive:
    archive.extractall("/tmp/qj-media-dcr", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/qj-media-dcr")

import qj_media_dcr as qj  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402

CONFIG = "/input/lm_dcr_config.json"
DEMOGRAPHICS = "/input/ingest_demographics/demographics.db"
EMBEDDINGS = "/input/ingest_embeddings/embeddings.db"
with_demographics = os.path.exists(DEMOGRAPHICS)
with_embeddings = os.path.exists(EMBEDDINGS)

if __name__ == "__main__":
    try:
        with catch_safe_error():
            qj.load_config(CONFIG)
            qj.prepare_training_data(
                db_path="/output/db.db", output_dir="/output",
                relevant_users_path="/input/compute_relevant_users/relevant_users.db",
                segments_file="/input/ingest_segments/segments.db", matching_db_path="/input/ingest_matching/matching.db",
                embeddings_file=EMBEDDINGS if with_embeddings else None,
                demographics_file=DEMOGRAPHICS if with_demographics else None,
                merged_db_path="/input/overlap_basic/overlap.db")
    finally:
        if os.path.exists("/output/db.db"):
            os.remove("/output/db.db")
