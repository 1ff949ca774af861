"""The overlap of the publisher's users with the advertiser's audiences ("overlap.parquet") and its
noisy statistics ("overlap_statistics.parquet", "overlap.json")."""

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

AUDIENCES = "/input/ingest_audiences/audiences.parquet"
MATCHING = "/input/ingest_matching/matching.parquet"

with catch_safe_error():
    config = mdcr.load_config("/input/lm_dcr_config.json")
    with spark_session("/scratch", name="MDCR", config=mdcr.utils.get_spark_config([AUDIENCES, MATCHING])) as ss:
        mdcr.overlap_basic(
            ss=ss,
            matching_path=MATCHING,
            audiences_path=AUDIENCES,
            min_overlap_size_in_statistics=150,
            output_dir="/output",
            temp_dir="/scratch",
            add_noise=True,
            hide_absolute_values_from_insights=config.hide_absolute_values_from_insights,
        )
