"""Size and expected quality of a lookalike audience at every whole percent of reach
("lookalike_audience.json")."""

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
SCORED_USERS = "/input/score_users"


def main():
    qj.load_config(CONFIG)
    qj.get_lookalike_audience_statistics(scored_users_dir=SCORED_USERS, output_dir="/output")


if __name__ == "__main__":
    with catch_safe_error():
        main()
