"""Prepare the training data of the lookalike model, one file per scope."""

import os
import sys
import tarfile

os.makedirs("/tmp/qj-media-dcr", exist_ok=True)
with tarfile.open("/input/qj_media_dcr.tar.gz") as archive:
    archive.extractall("/tmp/qj-media-dcr", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/qj-media-dcr")

import qj_media_dcr as qj  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402

if __name__ == "__main__":
    demographics_path = "/input/ingest_demographics/demographics.db"
    embeddings_path = "/input/ingest_embeddings/embeddings.db"
    has_demographics = os.path.exists(demographics_path)
    has_embeddings = os.path.exists(embeddings_path)
    try:
        with catch_safe_error():
            qj.init_from_path("/input/lm_dcr_config.json")
            qj.prepare_training_data(
                db_path="/output/db.db",
                output_dir="/output",
                relevant_users_path="/input/compute_relevant_users/relevant_users.db",
                segments_file="/input/ingest_segments/segments.db",
                matching_db_path="/input/ingest_matching/matching.db",
                embeddings_file=embeddings_path if has_embeddings else None,
                demographics_file=demographics_path if has_demographics else None,
                merged_db_path="/input/overlap_basic/overlap.db",
            )
    finally:
        if os.path.exists("/output/db.db"):
            os.remove("/output/db.db")
