"""Determine the relevant publisher users from the segments or the embeddings."""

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
    embeddings_path = "/input/ingest_embeddings/embeddings.db"
    has_embeddings = os.path.exists(embeddings_path)
    with catch_safe_error():
        qj.init_from_path("/input/lm_dcr_config.json")
        qj.compute_relevant_users(
            db_path="/output/relevant_users.db",
            output_dir="/output",
            segments_path="/input/ingest_segments/segments.db",
            embeddings_path=embeddings_path if has_embeddings else None,
        )
