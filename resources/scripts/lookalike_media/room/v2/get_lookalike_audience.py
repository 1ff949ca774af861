"""Download the user list of one published lookalike audience (for the publisher)."""

import os
import sys
import tarfile

PACKAGE = "qj_media_dcr-0.3.0"
with tarfile.open("/input/" + PACKAGE + ".tar.gz") as archive:
    archive.extractall("/tmp", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/" + PACKAGE)

import qj_media_dcr as qj  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402
import json  # noqa: E402
import shutil  # noqa: E402

CREATED_AUDIENCES_DIR = "/input/create_activated_audiences"

if __name__ == "__main__":
    with catch_safe_error():
        with open("/input/activated_audiences.json") as source:
            activated_audiences = json.load(source)
        with open("/input/requested_audience.json") as source:
            requested_audience = json.load(source)
        with open(os.path.join(CREATED_AUDIENCES_DIR, "activated_audience_users.json")) as source:
            created_audiences = json.load(source)

        users_files = {
            (audience["audience_type"], audience["reach"]): os.path.join(CREATED_AUDIENCES_DIR, audience["users_file"])
            for audience in created_audiences["activated_audiences"]
        }
        published = {
            (audience["audience_type"], audience["reach"])
            for audience in activated_audiences["activated_audiences"]
            if audience.get("is_published", False) is True
        }
        requested = (requested_audience["audienceType"], requested_audience["reach"])
        if requested not in published:
            raise qj.MediaDcrError.from_safe("The requested (audience, reach) is not in the list of published audiences")
        # A pair published after the audiences were created has no user file yet.
        users_path = users_files.get(requested, CREATED_AUDIENCES_DIR)
        if not os.path.isfile(users_path):
            raise qj.MediaDcrError.from_safe(f"No file '{users_path}' containing the requested audience users")
        shutil.copyfile(users_path, "/output/audience_users.csv")
