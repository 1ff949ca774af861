"""The publisher users scored by the lookalike model of the seed audience ("scored_users.json" and
the scored-user table)."""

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

TRAINING_DATA = "/input/prepare_user_data"
TRAINING_DATA_DESCRIPTION = os.path.join(TRAINING_DATA, "training_data.json")
CONFIG = "/input/config.json"
SEED_AUDIENCE = "/input/create_audience_user_list/users.parquet"


def main():
    config = qj.load_config(CONFIG)
    with qj.spark_session(input_files=[TRAINING_DATA_DESCRIPTION]) as ss:
        qj.score_users(
            output_dir="/output",
            ss=ss,
            seed_audience_path=SEED_AUDIENCE,
            training_data_dir=TRAINING_DATA,
            model_evaluation_config=config.model_evaluation,
            model_types=[qj.ModelType.XGB],
            store_scored_users=True,
        )


if __name__ == "__main__":
    with catch_safe_error():
        main()
