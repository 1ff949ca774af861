"""Audience insights over the publisher's segments and demographics ("segments.json")."""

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

CONFIG = "/input/config.json"
SEGMENTS = "/input/ingest_segments/segments.parquet"
DEMOGRAPHICS = "/input/ingest_demographics/demographics.parquet"


def main():
    config = qj.load_config(CONFIG)
    if not os.path.exists(SEGMENTS):
        raise qj.MediaDcrError.from_safe("Computation of data insights requires segments information")
    with qj.spark_session(input_files=[path for path in (SEGMENTS, DEMOGRAPHICS) if os.path.exists(path)]) as ss:
        qj.compute_data_insights(
            output_dir="/output",
            ss=ss,
            overlap_path="/input/compute_overlap/overlap.parquet",
            matching_path="/input/ingest_matching/matching.parquet",
            segments_path=SEGMENTS,
            relevant_users_path="/input/compute_relevant_users/relevant_users.parquet",
            demographics_path=DEMOGRAPHICS if os.path.exists(DEMOGRAPHICS) else None,
            round_floats_to=qj.ROUND_FLOATS_TO,
            audience_rounding_factor=qj.rounding.AUDIENCE_ROUNDING,
            segment_rounding_factor=qj.rounding.SEGMENT_ROUNDING,
            add_noise=True,
            drop_na_segments=True,
            store_results_as_csv=False,
            hide_absolute_values_from_insights=config.enable_hide_absolute_audience_sizes,
        )


if __name__ == "__main__":
    with catch_safe_error():
        main()
