"""The segment insights of the advertiser's audiences ("segments.json"); the working database is
removed afterwards."""

import os
import sys
import tarfile

os.makedirs("/tmp/qj-media-dcr", exist_ok=True)
with tarfile.open("/input/qj_media_dcr.tar.gz") as archive:
    archive.extractall("/tmp/qj-media-dcr", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/qj-media-dcr")

import qj_media_dcr as qj  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402

CONFIG = "/input/lm_dcr_config.json"
ROUND_FLOATS_TO = 3
MIN_POSTMATCH_POSTROUND_SEGMENT_SIZE = 100
MIN_OVERLAP_SIZE_IN_STATISTICS = 150
SEGMENTS = "/input/ingest_segments/segments.db"
DEMOGRAPHICS = "/input/ingest_demographics/demographics.db"

if __name__ == "__main__":
    try:
        with catch_safe_error():
            config = qj.load_config(CONFIG)
            if not os.path.exists(SEGMENTS):
                raise qj.MediaDcrError.from_safe("Computation of data insights requires segments information")
            qj.compute_data_insights(
                db_path="/output/db.db", output_dir="/output", overlap_path="/input/overlap_basic/overlap.db",
                audiences_path="/input/ingest_audiences/audiences.db", matching_path="/input/ingest_matching/matching.db",
                segments_path=SEGMENTS, relevant_users_path="/input/compute_relevant_users/relevant_users.db",
                demographics_path=DEMOGRAPHICS if os.path.exists(DEMOGRAPHICS) else None,
                round_floats_to=ROUND_FLOATS_TO, min_postmatch_postround_segment_size=MIN_POSTMATCH_POSTROUND_SEGMENT_SIZE,
                min_overlap_size_in_statistics=MIN_OVERLAP_SIZE_IN_STATISTICS, add_noise=True, drop_na_segments=True,
                store_results_as_csv=False, hide_absolute_values_from_insights=config.hide_absolute_values_from_insights)
    finally:
        if os.path.exists("/output/db.db"):
            os.remove("/output/db.db")
