"""Download a list of users for one of the generated audiences.
This computation should only be executed by the publisher."""

import os
import sys
import tarfile

os.makedirs("/tmp/qj-media-dcr", exist_ok=True)
with tarfile.open("/input/qj_media_dcr.tar.gz") as archive:
    archive.extractall("/tmp/qj-media-dcr", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/qj-media-dcr")

import qj_media_dcr as qj  # noqa: E402
from kelvarion_util.error import catch_safe_error  # noqa: E402
import json  # noqa: E402
import shutil  # noqa: E402

from qj_media_dcr import MediaDcrError  # noqa: E402

CREATED_AUDIENCES_DIR = "/input/create_activated_audiences"

if __name__ == "__main__":
    with catch_safe_error():
        qj.init_from_path("/input/lm_dcr_config.json")
        with open("/input/activated_audiences.json") as source:
            activated_audiences = json.load(source)
        with open("/input/requested_audience.json") as source:
            requested_audience = json.load(source)
        with open(CREATED_AUDIENCES_DIR + "/activated_audience_users.json") as source:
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
            raise MediaDcrError.from_safe("The requested (audience, reach) is not in the list of published audiences")
        users_path = users_files[requested]
        if not os.path.exists(users_path):
            raise MediaDcrError.from_safe(f"No file '{users_path}' containing the requested audience users")
        shutil.copyfile(users_path, "/output/audience_users.csv")
