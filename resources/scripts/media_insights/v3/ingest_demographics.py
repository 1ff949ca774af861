"""Ingests the publisher's demographics into "demographics.db" when the dataset was provided and
is not empty."""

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
        if os.path.exists("/input/demographics") and os.path.getsize("/input/demographics") > 0:
            qj.ingest_demographics(output_dir="/output", csv_path="/input/demographics")
