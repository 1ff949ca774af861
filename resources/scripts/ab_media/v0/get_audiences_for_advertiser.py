"""The advertiser's audiences document, or one default audience per audience type of the overlap while
the advertiser has published none ("audiences.json")."""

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
import json  # noqa: E402

INPUT = "/input/audiences.json"
OUTPUT = "/output/audiences.json"
OVERLAP_METADATA = "/input/compute_overlap/overlap.metadata.json"
CONFIG = "/input/config.json"


def default_audiences():
    with open(OVERLAP_METADATA) as source:
        counts = {audience_type: entry["overlap_count"]
                  for audience_type, entry in json.load(source)["audiences"].items()}
    config = qj.load_config(CONFIG)
    audiences = []
    for audience_type in sorted(counts):
        audience = {
            "id": "overlap-" + audience_type,
            "kind": "advertiser",
            "audience_type": audience_type,
            "mutable": {"name": "All publisher users in " + audience_type, "status": "ready"},
        }
        if not config.enable_hide_absolute_audience_sizes:
            audience["audience_size"] = qj.round_audience_size(counts[audience_type])
        audiences.append(audience)
    return {
        "version": qj.AUDIENCES_JSON_SUPPORTED_VERSION,
        "advertiser_manifest_hash": None,
        "segments_manifest_hash": None,
        "embeddings_manifest_hash": None,
        "demographics_manifest_hash": None,
        "matching_manifest_hash": None,
        "audiences": audiences,
    }


def main():
    if os.path.exists(INPUT) and os.path.getsize(INPUT) > 0:
        with open(INPUT) as source:
            document = json.load(source)
    else:
        document = default_audiences()
    with open(OUTPUT, "w") as target:
        json.dump(document, target)


if __name__ == "__main__":
    with catch_safe_error():
        main()
