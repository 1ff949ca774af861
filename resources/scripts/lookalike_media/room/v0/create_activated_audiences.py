"""Cut the activated audiences from the scored users.

Output: /output/activated_audience_users.json, whose "activated_audiences" entries carry
"audience_type", "reach", "num_users" and "users_file" (a file of this directory with one user id
per line), and those user files."""

import os
import sys
import tarfile

PACKAGE = "qj_media_dcr-0.1.0"
with tarfile.open("/input/" + PACKAGE + ".tar.gz") as archive:
    archive.extractall("/tmp", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/" + PACKAGE)

import qj_media_dcr as qj  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402


if __name__ == "__main__":
    with catch_safe_error():
        qj.create_activated_audiences(
            output_dir="/output",
            scored_users_dir="/input/score_users",
            activated_audiences_path="/input/activated_audiences.json",
        )
