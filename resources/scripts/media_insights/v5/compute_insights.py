"""Audience insights ("segments.json"): shares and affinity ratios of the matched audiences over
the publisher's segments (and demographics when present)."""

import os
import sys
import tarfile

PACKAGE_DIR = "/tmp/qj-media-dcr"
os.makedirs(PACKAGE_DIR, exist_ok=True)
with tarfile.open("/input/qj_media_dcr.tar.gz") as archive:
    # The room's own package archive, extracted with the data filter where Python has it.
    archive.extractall(PACKAGE_DIR, **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.insert(0, PACKAGE_DIR)

import qj_media_dcr as mdcr  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402
from kelvarion_util.spark import spark_session  # noqa: E402

SEGMENTS = "/input/ingest_segments/segments.parquet"
DEMOGRAPHICS = "/input/ingest_demographics/demographics.parquet"
RELEVANT_USERS = "/input/compute_relevant_users/relevant_users.parquet"
OVERLAP = "/input/overlap_basic/overlap.parquet"
MATCHING = "/input/ingest_matching/matching.parquet"
AUDIENCES = "/input/ingest_audiences/audiences.parquet"

with catch_safe_error():
    config = mdcr.load_config("/input/lm_dcr_config.json")
    if not os.path.exists(SEGMENTS):
        raise mdcr.MediaDcrError.from_safe("Computation of data insights requires segments information")
    demographics = DEMOGRAPHICS if os.path.exists(DEMOGRAPHICS) else None
    files = [SEGMENTS, RELEVANT_USERS, OVERLAP, MATCHING, AUDIENCES] + ([demographics] if demographics else [])
    with spark_session("/scratch", name="MDCR", config=mdcr.utils.get_spark_config(files)) as ss:
        mdcr.compute_data_insights(
            segments_path=SEGMENTS,
            relevant_users_path=RELEVANT_USERS,
            overlap_path=OVERLAP,
            matching_path=MATCHING,
            audiences_path=AUDIENCES,
            min_postmatch_postround_segment_size=50,
            min_overlap_size_in_statistics=150,
            ss=ss,
            demographics_path=demographics,
            round_floats_to=3,
            output_dir="/output",
            temp_dir="/scratch",
            drop_na_segments=True,
            store_results_as_csv=False,
            add_noise=True,
            hide_absolute_values_from_insights=config.hide_absolute_values_from_insights,
        )
