"""Ingest the advertiser's validated audiences, with the report of the rows kept and dropped."""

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
        qj.ingest_audiences(output_dir="/output", csv_path="/input/audiences/dataset.csv")
