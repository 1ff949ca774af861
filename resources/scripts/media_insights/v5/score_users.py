"""Scores the publisher's users per audience type with the XGB model and stores the scored users
("scored_users.json" and one Parquet file per audience type)."""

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

TRAINING_DATA = "/input/prepare_training_data"

with catch_safe_error():
    config = mdcr.load_config("/input/lm_dcr_config.json")
    with spark_session("/scratch", name="MDCR", config=mdcr.utils.get_spark_config([TRAINING_DATA])) as ss:
        mdcr.score_users(
            output_dir="/output",
            ss=ss,
            training_data_dir_path=TRAINING_DATA,
            model_evaluation_config=config.model_evaluation,
            model_types=[mdcr.ModelType.XGB],
            store_scored_users=True,
            temp_dir="/scratch",
        )
