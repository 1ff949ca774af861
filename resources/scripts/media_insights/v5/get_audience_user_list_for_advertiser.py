"""The users of the requested audience for the advertiser ("audience_users.csv"), from the
advertiser's view of the audiences, published or not."""

import json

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

ACTIVATED_AUDIENCES = "/input/get_audiences_for_advertiser/activated_audiences.json"
LOOKALIKE_AUDIENCES = "/input/persist_lookalike_audience_users"
OVERLAP = "/input/overlap_basic/overlap.parquet"
MATCHING = "/input/ingest_matching/matching.parquet"

with catch_safe_error():
    mdcr.load_config("/input/lm_dcr_config.json")
    with open("/input/requested_audience.json") as source:
        payload = json.load(source)
    requested = mdcr.RequestedAudience(audience_type=payload["audience_type"],
                                       activation_type=payload["activation_type"], reach=payload["reach"])
    files = [path for path in (OVERLAP, MATCHING) if os.path.exists(path)]
    with spark_session("/scratch", name="MDCR", config=mdcr.utils.get_spark_config(files)) as ss:
        mdcr.get_activated_audience(
            requested_audience=requested,
            activated_audiences_path=ACTIVATED_AUDIENCES,
            lookalike_audiences_dir=LOOKALIKE_AUDIENCES,
            overlap_path=OVERLAP,
            matching_path=MATCHING,
            lookalike_audiences_config_path=os.path.join(LOOKALIKE_AUDIENCES, "activated_audience_users.json"),
            output_csv_path="/output/audience_users.csv",
            require_is_published=False,
            ss=ss,
            output_dir="/output",
            temp_dir="/scratch",
        )
