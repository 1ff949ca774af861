"""Statistics of the publisher's validated datasets: unpacks the lab's package, which opens its own
Spark session, and writes the statistics as JSON (by default "/output/statistics.json")."""

import json
import logging
import os
import sys
import tarfile

os.makedirs("/tmp/qj-media-dcr", exist_ok=True)
with tarfile.open("/input/qj_media_dcr.tar.gz") as archive:
    archive.extractall("/tmp/qj-media-dcr", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/qj-media-dcr")

import qj_media_dcr  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402

CONFIG_PATH = os.environ.get("PDS_CONFIG_PATH", "/input/datalab_config.json")
RESULT_PATH = os.environ.get("PDS_RESULT_PATH", "/output/statistics.json")

if __name__ == "__main__":
    with catch_safe_error():
        logging.getLogger("qj-media-dcr").setLevel(logging.DEBUG)
        config = qj_media_dcr.data_lab.Config.load(CONFIG_PATH)
        with qj_media_dcr.spark_session() as session:
            statistics = qj_media_dcr.data_lab.compute_statistics("/output", session, config)
        with open(RESULT_PATH, "w") as result:
            result.write(json.dumps(statistics))
