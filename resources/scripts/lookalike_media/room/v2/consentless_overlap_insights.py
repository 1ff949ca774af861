"""Overlap insights of the advertiser's audiences, with counts rounded to multiples of 100."""

import os
import sys
import tarfile

PACKAGE = "qj_media_dcr-0.3.0"
with tarfile.open("/input/" + PACKAGE + ".tar.gz") as archive:
    archive.extractall("/tmp", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/" + PACKAGE)

import qj_media_dcr as qj  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402


DB_PATH = "/output/db.db"
DEMOGRAPHICS_PATH = "/input/ingest_demographics/demographics.db"
ROUND_FLOATS_TO = 3
ROUND_COUNTS_TO = 100
MIN_POSTMATCH_POSTROUND_SEGMENT_SIZE = 100
MIN_OVERLAP_SIZE_IN_STATISTICS = 150

if __name__ == "__main__":
    try:
        with catch_safe_error():
            has_demographics = os.path.exists(DEMOGRAPHICS_PATH)
            qj.prepare_advertiser_data(
                db_path=DB_PATH,
                output_dir="/output",
                audiences_path="/input/ingest_audiences/audiences.db",
            )
            qj.compute_data_insights(
                db_path=DB_PATH,
                output_dir="/output",
                matching_path="/input/ingest_matching/matching.db",
                segments_path="/input/ingest_segments/segments.db",
                relevant_users_path="/input/compute_relevant_users/relevant_users.db",
                demographics_path=DEMOGRAPHICS_PATH if has_demographics else None,
                round_counts_to=ROUND_COUNTS_TO,
                round_floats_to=ROUND_FLOATS_TO,
                min_postmatch_postround_segment_size=MIN_POSTMATCH_POSTROUND_SEGMENT_SIZE,
                min_overlap_size_in_statistics=MIN_OVERLAP_SIZE_IN_STATISTICS,
                drop_na_segments=True,
                store_results_as_csv=False,
            )
    finally:
        if os.path.exists(DB_PATH):
            os.remove(DB_PATH)
