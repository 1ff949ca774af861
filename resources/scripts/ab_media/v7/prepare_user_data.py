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

RELEVANT_USERS = "/input/compute_relevant_users/relevant_users.parquet"
OVERLAP = "/input/compute_overlap/overlap.parquet"
MATCHING = "/input/ingest_matching/dataset.parquet"
SEGMENTS = "/input/ingest_segments/dataset.parquet"
DEMOGRAPHICS = "/input/ingest_demographics/dataset.parquet"
EMBEDDINGS = "/input/ingest_embeddings/embeddings.parquet"
has_demographics = os.path.exists(DEMOGRAPHICS)
has_embeddings = os.path.exists(EMBEDDINGS)

with catch_safe_error():
    qj.load_config("/input/config.json")
    with qj.spark_session() as ss:
        qj.prepare_training_data(
            temp_dir="/scratch",
            output_dir="/output",
            ss=ss,
            relevant_users_path=RELEVANT_USERS,
            segments_path=SEGMENTS,
            matching_path=MATCHING,
            embeddings_path=EMBEDDINGS if has_embeddings else None,
            demographics_path=DEMOGRAPHICS if has_demographics else None,
            overlap_dir="/input/compute_overlap",
        )
