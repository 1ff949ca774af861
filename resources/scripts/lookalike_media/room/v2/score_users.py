"""Train the lookalike models and score the publisher's users, one scored list per audience type."""

import os
import sys
import tarfile

PACKAGE = "qj_media_dcr-0.3.0"
with tarfile.open("/input/" + PACKAGE + ".tar.gz") as archive:
    archive.extractall("/tmp", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/" + PACKAGE)

import qj_media_dcr as qj  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402


DB_PATH = "/output/db.db"
DEMOGRAPHICS_PATH = "/input/ingest_demographics/demographics.db"
EMBEDDINGS_PATH = "/input/ingest_embeddings/embeddings.db"

if __name__ == "__main__":
    try:
        with catch_safe_error():
            qj.score_users(
                DB_PATH,
                output_dir="/output",
                relevant_users_path="/input/compute_relevant_users/relevant_users.db",
                segments_path="/input/ingest_segments/segments.db",
                matching_db_path="/input/ingest_matching/matching.db",
                embeddings_path=EMBEDDINGS_PATH if os.path.exists(EMBEDDINGS_PATH) else None,
                demographics_path=DEMOGRAPHICS_PATH if os.path.exists(DEMOGRAPHICS_PATH) else None,
                merged_db_path="/input/overlap_basic/overlap.db",
            )
    finally:
        if os.path.exists(DB_PATH):
            os.remove(DB_PATH)
