"""The advertiser's published audiences document, or one default audience per audience type of the
overlap while none is published ("audiences.json")."""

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

AUDIENCES = "/input/audiences.json"

with catch_safe_error():
    if os.path.exists(AUDIENCES) and os.path.getsize(AUDIENCES) > 0:
        with open(AUDIENCES) as source:
            document = json.load(source)
    else:
        with open("/input/compute_overlap/overlap.metadata.json") as source:
            counts = {audience_type: entry["overlap_count"]
                      for audience_type, entry in json.load(source)["audiences"].items()}
        config = qj.load_config("/input/config.json")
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
        document = {
            "version": qj.AUDIENCES_JSON_SUPPORTED_VERSION,
            "advertiser_manifest_hash": None,
            "segments_manifest_hash": None,
            "embeddings_manifest_hash": None,
            "demographics_manifest_hash": None,
            "matching_manifest_hash": None,
            "audiences": audiences,
        }
    with open("/output/audiences.json", "w") as target:
        target.write(json.dumps(document))
