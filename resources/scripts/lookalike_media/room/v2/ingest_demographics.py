"""Ingest the publisher's demographics; without an upload nothing is written."""

import os
import sys
import tarfile

PACKAGE = "qj_media_dcr-0.3.0"
with tarfile.open("/input/" + PACKAGE + ".tar.gz") as archive:
    archive.extractall("/tmp", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/" + PACKAGE)

import qj_media_dcr as qj  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402


if __name__ == "__main__":
    with catch_safe_error():
        path = "/input/demographics"
        if os.path.exists(path) and os.path.getsize(path) > 0:
            qj.ingest_demographics(output_dir="/output", csv_path=path)
