"""The values and filter operators of the publisher's demographic and segment attributes
("attributes.json")."""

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

SEGMENTS = "/input/ingest_segments/segments.parquet"
DEMOGRAPHICS = "/input/ingest_demographics/demographics.parquet"


def main():
    with qj.spark_session(input_files=[path for path in (SEGMENTS, DEMOGRAPHICS) if os.path.exists(path)]) as ss:
        qj.get_data_attributes(ss=ss, demographics_path=DEMOGRAPHICS, segments_path=SEGMENTS, output_dir="/output")


if __name__ == "__main__":
    with catch_safe_error():
        main()
