"""Overlap between the relevant publisher users and the advertiser's audiences.

Output: /output/overlap.db"""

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
    with catch_safe_error():
        qj.overlap.compute_overlap(
            "/output/overlap.db",
            relevant_users_path="/input/compute_relevant_users/relevant_users.db",
            matching_path="/input/ingest_matching_info/matching.db",
            output_dir="/output",
        )
