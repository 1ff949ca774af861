"""Ingests the advertiser's validated audiences as "audiences.parquet", without duplicate rows, and
writes the ingestion report "report.json"."""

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

INPUT = "/input/audiences/dataset.parquet"

with catch_safe_error():
    mdcr.load_config("/input/lm_dcr_config.json")
    with spark_session("/scratch", name="MDCR", config=mdcr.utils.get_spark_config([INPUT])) as ss:
        mdcr.ingest_audiences(output_dir="/output", ss=ss, path=INPUT, temp_dir="/scratch")
