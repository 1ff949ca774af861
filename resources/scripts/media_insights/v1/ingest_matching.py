"""Ingests the publisher's matching table into "matching.db", sharing the audiences' matching-id
codes."""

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

if __name__ == "__main__":
    with catch_safe_error():
        qj.load_config(CONFIG)
        qj.ingest_matching(output_dir="/output", audiences_db_path="/input/ingest_audiences/audiences.db",
                           matching_csv_path="/input/matching")
