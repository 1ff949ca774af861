"""The ROC evaluation of the lookalike models of every audience type of the overlap
("model_quality.json")."""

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
TRAINING_TABLE = os.path.join(TRAINING_DATA, "training_data.parquet")
OVERLAP_DIR = "/input/compute_overlap"


def main():
    with qj.spark_session(input_files=[TRAINING_TABLE]) as ss:
        qj.score_users_for_model_evaluation(
            output_dir="/output",
            ss=ss,
            overlap_dir=OVERLAP_DIR,
            training_data_dir=TRAINING_DATA,
            model_evaluation_config=qj.ModelEvaluationConfig(
                pre_scope_merge=[], post_scope_merge=[qj.ModelEvaluationRocCurve()]),
            model_types=[qj.ModelType.XGB, qj.ModelType.LOGIT, qj.ModelType.KNN],
        )


if __name__ == "__main__":
    with catch_safe_error():
        main()
