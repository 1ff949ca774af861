"""The publisher's segments upload as a table ("segments.parquet"); nothing without an upload."""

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

SEGMENTS = "/input/segments"


def main():
    if os.path.exists(SEGMENTS) and os.path.getsize(SEGMENTS) > 0:
        qj.load_config("/input/config.json")
        with qj.spark_session(input_files=[SEGMENTS]) as ss:
            qj.ingest_segments(output_dir="/output", csv_path=SEGMENTS, ss=ss, temp_dir="/scratch")


if __name__ == "__main__":
    with catch_safe_error():
        main()
