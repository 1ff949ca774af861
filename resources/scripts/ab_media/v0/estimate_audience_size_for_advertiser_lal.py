"""The rounded size of a requested audience, or none where the room hides absolute sizes
("audience_size.json")."""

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

USER_LIST_METADATA = "/input/create_audience_user_list_lal/users.metadata.json"
AUDIENCES = "/input/audiences.json"
REQUESTED_AUDIENCE = "/input/lal_audience.json"
CONFIG = "/input/config.json"


def main():
    config = qj.load_config(CONFIG)
    requested_audience = qj.load_requested_audience(REQUESTED_AUDIENCE)
    qj.estimate_audience_size(
        requested_audience=requested_audience,
        audience_user_list_metadata_path=USER_LIST_METADATA,
        audiences_json_path=AUDIENCES,
        output_dir="/output",
        require_is_published=False,
        hide_absolute_values=config.enable_hide_absolute_audience_sizes,
    )


if __name__ == "__main__":
    with catch_safe_error():
        main()
