"""The publisher users that the computations consider, with their scope ("relevant_users.parquet")."""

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

EMBEDDINGS = "/input/ingest_embeddings/embeddings.parquet"
SEGMENTS = "/input/ingest_segments/segments.parquet"
MATCHING = "/input/ingest_matching/matching.parquet"


def present(path):
    return path if os.path.exists(path) else None


def main():
    inputs = [path for path in (MATCHING, SEGMENTS, EMBEDDINGS) if os.path.exists(path)]
    with qj.spark_session(input_files=inputs) as ss:
        qj.compute_relevant_users(
            temp_dir="/scratch",
            output_dir="/output",
            matching_path=MATCHING,
            segments_path=present(SEGMENTS),
            embeddings_path=present(EMBEDDINGS),
            ss=ss,
        )


if __name__ == "__main__":
    with catch_safe_error():
        main()
