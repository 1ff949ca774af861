"""Compute overlap between publisher and advertiser users.

Output: /output/overlap.db"""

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
        qj.init_from_path("/input/lm_dcr_config.json")
        qj.overlap.compute_overlap(
            "/output/overlap.db",
            relevant_users_path="/input/compute_relevant_users/relevant_users.db",
            audiences_path="/input/ingest_audiences/audiences.db",
            matching_path="/input/ingest_matching/matching.db",
            output_dir="/output",
        )
