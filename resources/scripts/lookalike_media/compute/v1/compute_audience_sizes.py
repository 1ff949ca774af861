"""The size of every lookalike audience at every reach level.

Output: /output/audience_sizes.json"""

import os
import sys
import tarfile

os.makedirs("/tmp/qj-media-dcr", exist_ok=True)
with tarfile.open("/input/qj_media_dcr.tar.gz") as archive:
    archive.extractall("/tmp/qj-media-dcr", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/qj-media-dcr")

import qj_media_dcr as qj  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402

if __name__ == "__main__":
    with catch_safe_error():
        qj.init_from_path("/input/lm_dcr_config.json")
        qj.compute_audience_sizes(scored_users_dir="/input/score_users", output_dir="/output")
