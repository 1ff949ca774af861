"""The publisher's matching upload as a table ("matching.parquet")."""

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

MATCHING = "/input/matching"


def main():
    qj.load_config("/input/config.json")
    with qj.spark_session(input_files=[MATCHING]) as ss:
        qj.ingest_matching(output_dir="/output", csv_path=MATCHING, ss=ss, temp_dir="/scratch")


if __name__ == "__main__":
    with catch_safe_error():
        main()
