"""The user list of the requested audience for the publisher: published audiences only."""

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
import json  # noqa: E402

LOOKALIKE_LISTS = "/input/persist_lookalike_audience_users"

if __name__ == "__main__":
    with catch_safe_error():
        qj.load_config(CONFIG)
        with open("/input/requested_audience.json") as source:
            requested_audience = qj.RequestedAudience(**json.load(source))
        qj.get_activated_audience(
            requested_audience=requested_audience, activated_audiences_path="/input/activated_audiences.json",
            lookalike_audiences_dir=LOOKALIKE_LISTS,
            lookalike_audiences_config_path=os.path.join(LOOKALIKE_LISTS, "activated_audience_users.json"),
            overlap_db_path="/input/overlap_basic/overlap.db", output_csv_path="/output/audience_users.csv",
            output_dir="/output", require_is_published=True, matching_db_path="/input/ingest_matching/matching.db")
