"""The model-quality report ("model_quality.json") of the model evaluation."""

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
    mdcr.retrieve_model_quality_report(output_dir="/output", scored_users_dir="/input/score_users_for_model_evaluation")
