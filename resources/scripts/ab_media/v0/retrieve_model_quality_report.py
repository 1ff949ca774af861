"""The model-quality report of the lookalike models ("model_quality.json")."""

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

def main():
    qj.retrieve_model_quality_report(output_dir="/output", evaluation_dir="/input/score_users_for_model_evaluation")


if __name__ == "__main__":
    with catch_safe_error():
        main()
