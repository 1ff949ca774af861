"""Makes the overlap statistics ("overlap.json") of the overlap node available under this node."""

import shutil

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

with catch_safe_error():
    mdcr.load_config("/input/lm_dcr_config.json")
    shutil.copyfile("/input/overlap_basic/overlap.json", "/output/overlap.json")
