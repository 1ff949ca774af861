"""Scores the publisher's users with a model of the seed audience and keeps the best of them
("scored_users.json" and the scored-users table)."""

import os
import sys
import tarfile

os.makedirs("/tmp/qj-media-dcr", exist_ok=True)
with tarfile.open("/input/qj_media_dcr.tar.gz") as archive:
    # The room's own package archive, extracted with the data filter where Python has it.
    archive.extractall("/tmp/qj-media-dcr", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/qj-media-dcr")

import qj_media_dcr as qj  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402

SEED = "/input/create_audience_user_list/users.parquet"
TRAINING_DATA = "/input/prepare_user_data"

with catch_safe_error():
    config = qj.load_config("/input/config.json")
    with qj.spark_session() as ss:
        qj.score_users(
            output_dir="/output",
            ss=ss,
            seed_audience_path=SEED,
            training_data_dir=TRAINING_DATA,
            model_evaluation_config=config.model_evaluation,
            model_types=[qj.ModelType.XGB],
            store_scored_users=True,
        )
