"""The rounded size of the requested audience for the publisher ("audience_size.json")."""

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

with catch_safe_error():
    config = qj.load_config("/input/config.json")
    requested_audience = qj.load_requested_audience("/input/generate_audience.json")
    qj.estimate_audience_size(
        requested_audience=requested_audience,
        audience_user_list_metadata_path="/input/create_audience_user_list/users.metadata.json",
        audiences_json_path="/input/audiences.json",
        hide_absolute_values=False,
        require_is_published=True,
        output_dir="/output",
    )
