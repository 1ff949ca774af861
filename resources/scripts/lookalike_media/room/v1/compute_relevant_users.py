"""Determine the relevant publisher users from the segments or the embeddings."""

import os
import sys
import tarfile

PACKAGE = "qj_media_dcr-0.2.0"
with tarfile.open("/input/" + PACKAGE + ".tar.gz") as archive:
    archive.extractall("/tmp", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/" + PACKAGE)

import qj_media_dcr as qj  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402


if __name__ == "__main__":
    embeddings_path = "/input/ingest_embeddings/embeddings.db"
    with catch_safe_error():
        qj.compute_relevant_users(
            db_path="/output/relevant_users.db",
            output_dir="/output",
            segments_path="/input/ingest_segments/segments.db",
            embeddings_path=embeddings_path if os.path.exists(embeddings_path) else None,
        )
