"""The advertiser's validated audiences as a table without duplicate rows ("audiences.parquet",
"report.json")."""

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

AUDIENCES = "/input/audiences/dataset.parquet"


def main():
    qj.load_config("/input/config.json")
    with qj.spark_session(input_files=[AUDIENCES]) as ss:
        qj.ingest_audiences(output_dir="/output", path=AUDIENCES, ss=ss, temp_dir="/scratch")


if __name__ == "__main__":
    with catch_safe_error():
        main()
