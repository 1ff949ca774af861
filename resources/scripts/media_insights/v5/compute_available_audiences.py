"""The audiences the advertiser can activate ("available_audiences.json"), for the activation kinds
the room enables."""

import os
import sys
import tarfile

PACKAGE_DIR = "/tmp/qj-media-dcr"
os.makedirs(PACKAGE_DIR, exist_ok=True)
with tarfile.open("/input/qj_media_dcr.tar.gz") as archive:
    # The room's own package archive, extracted with the data filter where Python has it.
    archive.extractall(PACKAGE_DIR, **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.insert(0, PACKAGE_DIR)

import qj_media_dcr as mdcr  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402
from kelvarion_util.spark import spark_session  # noqa: E402

SCORED_USERS = "/input/score_users"
OVERLAP = "/input/overlap_basic/overlap.parquet"
MATCHING = "/input/ingest_matching/matching.parquet"

with catch_safe_error():
    config = mdcr.load_config("/input/lm_dcr_config.json")
    scored_users = SCORED_USERS if config.enable_lookalike else None
    overlap = OVERLAP if config.enable_retargeting or config.enable_exclusion_targeting else None
    matching = MATCHING if config.enable_exclusion_targeting else None
    files = [path for path in (overlap, matching) if path is not None]
    with spark_session("/scratch", name="MDCR", config=mdcr.utils.get_spark_config(files)) as ss:
        mdcr.compute_available_audiences(
            output_dir="/output",
            scored_users_dir=scored_users,
            overlap_path=overlap,
            matching_path=matching,
            enable_lookalike=config.enable_lookalike,
            enable_retargeting=config.enable_retargeting,
            enable_exclusion_targeting=config.enable_exclusion_targeting,
            ss=ss,
            temp_dir="/scratch",
        )
