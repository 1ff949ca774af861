"""The overlap of the publisher's users with the advertiser's audiences and its statistics
"overlap.json"."""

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
MIN_OVERLAP_SIZE_IN_STATISTICS = 150

if __name__ == "__main__":
    with catch_safe_error():
        qj.load_config(CONFIG)
        qj.overlap_basic(db_path="/output/overlap.db", audiences_path="/input/ingest_audiences/audiences.db",
                         matching_path="/input/ingest_matching/matching.db", output_dir="/output",
                         min_overlap_size_in_statistics=MIN_OVERLAP_SIZE_IN_STATISTICS, add_noise=True)
