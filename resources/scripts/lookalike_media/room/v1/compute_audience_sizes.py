"""The size of every lookalike audience at every reach level.

Output: /output/audience_sizes.json"""

import os
import sys
import tarfile

PACKAGE = "qj_media_dcr-0.2.0"
with tarfile.open("/input/" + PACKAGE + ".tar.gz") as archive:
    archive.extractall("/tmp", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/" + PACKAGE)

import qj_media_dcr as qj  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402


if __name__ == "__main__":
    with catch_safe_error():
        qj.compute_audience_sizes(scored_users_dir="/input/score_users", output_dir="/output")
