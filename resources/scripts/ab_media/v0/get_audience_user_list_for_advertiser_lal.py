"""The user ids of the requested audience as one CSV file for the advertiser
("audience_users.csv")."""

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

CONFIG = "/input/config.json"
AUDIENCES = "/input/audiences.json"
REQUESTED_AUDIENCE = "/input/lal_audience.json"
USERS = "/input/create_audience_user_list_lal/users.parquet"


def main():
    qj.load_config(CONFIG)
    requested_audience = qj.load_requested_audience(REQUESTED_AUDIENCE)
    with qj.spark_session(input_files=[USERS]) as ss:
        qj.get_activated_audience(
            requested_audience=requested_audience,
            audience_user_list_path=USERS,
            audiences_json_path=AUDIENCES,
            require_is_published=False,
            ss=ss,
            output_dir="/output",
            temp_dir="/scratch",
        )


if __name__ == "__main__":
    with catch_safe_error():
        main()
