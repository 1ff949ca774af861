"""Train the lookalike models and score the publisher's users."""

import os
import sys
import tarfile

os.makedirs("/tmp/qj-media-dcr", exist_ok=True)
with tarfile.open("/input/qj_media_dcr.tar.gz") as archive:
    archive.extractall("/tmp/qj-media-dcr", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/qj-media-dcr")

import qj_media_dcr as qj  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402
import json  # noqa: E402

if __name__ == "__main__":
    with open("/input/lm_dcr_config.json") as source:
        config = json.load(source)
    with catch_safe_error():
        qj.init_from_config(config)
        evaluation = config.get("modelEvaluation")
        model_evaluation_config = None
        if evaluation:
            model_evaluation_config = qj.ModelEvaluationConfig.with_stringified_types(
                pre_scope_merge=evaluation.get("preScopeMerge"),
                post_scope_merge=evaluation.get("postScopeMerge"),
            )
        qj.score_users(
            output_dir="/output",
            training_data_dir_path="/input/prepare_training_data",
            model_evaluation_config=model_evaluation_config,
        )
