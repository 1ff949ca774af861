"""The audiences the advertiser can activate, with their sizes ("available_audiences.json")."""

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
        config = qj.load_config(CONFIG)
        with_overlap = config.enable_retargeting or config.enable_exclusion_targeting
        qj.compute_available_audiences(
            output_dir="/output",
            scored_users_dir="/input/score_users" if config.enable_lookalike else None,
            overlap_path="/input/overlap_basic/overlap.db" if with_overlap else None,
            matching_path="/input/ingest_matching/matching.db" if config.enable_exclusion_targeting else None,
            enable_lookalike=config.enable_lookalike, enable_retargeting=config.enable_retargeting,
            enable_exclusion_targeting=config.enable_exclusion_targeting)
