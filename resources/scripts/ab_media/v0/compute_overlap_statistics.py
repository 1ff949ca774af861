"""The rounded overlap and advertiser audience sizes per audience type ("overlap.json")."""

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

def main():
    config = qj.load_config("/input/config.json")
    qj.overlap_statistics(output_dir="/output", overlap_dir="/input/compute_overlap",
                          hide_absolute_values_from_insights=config.enable_hide_absolute_audience_sizes)


if __name__ == "__main__":
    with catch_safe_error():
        main()
