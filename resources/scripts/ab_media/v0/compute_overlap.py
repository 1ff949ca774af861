"""The advertiser's audience members that match publisher users, and the counts per audience type
("overlap.parquet", "overlap.metadata.json")."""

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

AUDIENCES = "/input/ingest_audiences/audiences.parquet"
MATCHING = "/input/ingest_matching/matching.parquet"


def main():
    with qj.spark_session(input_files=[AUDIENCES, MATCHING]) as ss:
        qj.overlap_basic(audiences_path=AUDIENCES, matching_path=MATCHING, output_dir="/output", temp_dir="/scratch",
                         add_noise=True, ss=ss)


if __name__ == "__main__":
    with catch_safe_error():
        main()
