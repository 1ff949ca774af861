"""Ingest the publisher's embeddings; without an upload nothing is written.

The embeddings are not validated in this room: the number of their columns is open here, and the
data lab has validated them already."""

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
    with catch_safe_error():
        path = "/input/embeddings"
        if os.path.exists(path) and os.path.getsize(path) > 0:
            qj.init_from_path("/input/lm_dcr_config.json")
            qj.ingest_embeddings(output_dir="/output", csv_path=path)
