"""The relevant publisher users, from the embeddings when ingested, else from the segments."""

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
EMBEDDINGS = "/input/ingest_embeddings/embeddings.db"
SEGMENTS = "/input/ingest_segments/segments.db"

if __name__ == "__main__":
    with catch_safe_error():
        qj.load_config(CONFIG)
        qj.compute_relevant_users(db_path="/output/relevant_users.db", output_dir="/output",
                                  segments_path=SEGMENTS if os.path.exists(SEGMENTS) else None,
                                  embeddings_path=EMBEDDINGS if os.path.exists(EMBEDDINGS) else None)
