"""Training data of the lookalike model: one row per relevant user with indicator or embedding features
("training_data.parquet", "training_data.json")."""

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

DEMOGRAPHICS = "/input/ingest_demographics/demographics.parquet"
EMBEDDINGS = "/input/ingest_embeddings/embeddings.parquet"
SEGMENTS = "/input/ingest_segments/segments.parquet"
MATCHING = "/input/ingest_matching/matching.parquet"
RELEVANT_USERS = "/input/compute_relevant_users/relevant_users.parquet"
OVERLAP_DIR = "/input/compute_overlap"
OVERLAP = os.path.join(OVERLAP_DIR, "overlap.parquet")
CONFIG = "/input/config.json"


def present(path):
    return path if os.path.exists(path) else None


def main():
    qj.load_config(CONFIG)
    inputs = [RELEVANT_USERS, OVERLAP, MATCHING] + [path for path in (EMBEDDINGS, DEMOGRAPHICS, SEGMENTS)
                                                     if os.path.exists(path)]
    with qj.spark_session(input_files=inputs) as ss:
        qj.prepare_training_data(
            temp_dir="/scratch",
            output_dir="/output",
            ss=ss,
            relevant_users_path=RELEVANT_USERS,
            segments_path=SEGMENTS,
            matching_path=MATCHING,
            embeddings_path=present(EMBEDDINGS),
            demographics_path=present(DEMOGRAPHICS),
            overlap_dir=OVERLAP_DIR,
        )


if __name__ == "__main__":
    with catch_safe_error():
        main()
