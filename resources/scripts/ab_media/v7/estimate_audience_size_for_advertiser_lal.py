"""The rounded size of the requested lookalike audience for the advertiser ("audience_size.json")."""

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
    requested_audience = qj.load_requested_audience("/input/lal_audience.json")
    qj.estimate_audience_size(
        requested_audience=requested_audience,
        audience_user_list_metadata_path="/input/create_audience_user_list_lal/users.metadata.json",
        audiences_json_path="/input/audiences.json",
        hide_absolute_values=config.enable_hide_absolute_audience_sizes,
        require_is_published=False,
        output_dir="/output",
    )
