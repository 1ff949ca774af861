"""The users of the requested audience ("users.parquet", "users.metadata.json")."""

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

OVERLAP = "/input/compute_overlap/overlap.parquet"
SEGMENTS = "/input/ingest_segments/segments.parquet"
EMBEDDINGS = "/input/ingest_embeddings/embeddings.parquet"
DEMOGRAPHICS = "/input/ingest_demographics/demographics.parquet"
RELEVANT_USERS = "/input/compute_relevant_users/relevant_users.parquet"
REQUESTED_AUDIENCE = "/input/generate_audience.json"
CONFIG = "/input/config.json"


def main():
    config = qj.load_config(CONFIG)
    requested_audience = qj.load_requested_audience(REQUESTED_AUDIENCE)
    if not config.enable_rulebased and requested_audience.is_target_audience_rule_based():
        raise qj.MediaDcrError.from_safe("Target audience is rule-based, but rule-based audiences are not allowed in this DCR")
    inputs = [path for path in (OVERLAP, SEGMENTS, DEMOGRAPHICS, RELEVANT_USERS) if os.path.exists(path)]
    with qj.spark_session(input_files=inputs) as ss:
        qj.create_audience_user_list(
            ss=ss,
            requested_audience=requested_audience,
            overlap_path=OVERLAP,
            demographics_path=DEMOGRAPHICS,
            segments_path=SEGMENTS,
            relevant_users_path=RELEVANT_USERS,
            output_dir="/output",
            temp_dir="/scratch",
        )


if __name__ == "__main__":
    with catch_safe_error():
        main()
