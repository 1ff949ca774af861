"""The users of the requested lookalike audience, or of an audience built on it ("users.parquet",
"users.metadata.json")."""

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
SEGMENTS = "/input/ingest_segments/dataset.parquet"
DEMOGRAPHICS = "/input/ingest_demographics/dataset.parquet"
RELEVANT_USERS = "/input/compute_relevant_users/relevant_users.parquet"

with catch_safe_error():
    config = qj.load_config("/input/config.json")
    requested_audience = qj.load_requested_audience("/input/lal_audience.json")
    if not config.enable_rulebased and requested_audience.is_target_audience_rule_based():
        raise qj.MediaDcrError.from_safe("Target audience is rule-based, but rule-based audiences are not allowed in this DCR")
    with qj.spark_session(input_files=[path for path in (OVERLAP, SEGMENTS, DEMOGRAPHICS, RELEVANT_USERS) if os.path.exists(path)] + (["/input/score_users/*.parquet"] if os.path.exists("/input/score_users") else [])) as ss:
        qj.create_audience_user_list(
            ss=ss,
            requested_audience=requested_audience,
            overlap_path=OVERLAP,
            demographics_path=DEMOGRAPHICS,
            segments_path=SEGMENTS,
            relevant_users_path=RELEVANT_USERS,
            output_dir="/output",
            temp_dir="/scratch",
            scored_users_dir="/input/score_users",
        )
