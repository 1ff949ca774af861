"""The audiences the advertiser published (status "published" or "published_as_intermediate"), or an
empty list ("audiences.json")."""

import os
import sys
import tarfile

os.makedirs("/tmp/qj-media-dcr", exist_ok=True)
with tarfile.open("/input/qj_media_dcr.tar.gz") as archive:
    # The room's own package archive, extracted with the data filter where Python has it.
    archive.extractall("/tmp/qj-media-dcr", **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
sys.path.append("/tmp/qj-media-dcr")

import qj_media_dcr as qj  # noqa: E402
import json  # noqa: E402

INPUT = "/input/audiences.json"
OUTPUT = "/output/audiences.json"
PUBLISHED = ("published", "published_as_intermediate")

if os.path.exists(INPUT) and os.path.getsize(INPUT) > 0:
    with open(INPUT) as source:
        document = json.load(source)
    document["audiences"] = [audience for audience in document.get("audiences", [])
                             if audience["mutable"]["status"] in PUBLISHED]
else:
    document = {
        "version": qj.AUDIENCES_JSON_SUPPORTED_VERSION,
        "advertiser_manifest_hash": None,
        "segments_manifest_hash": None,
        "embeddings_manifest_hash": None,
        "demographics_manifest_hash": None,
        "audiences": [],
    }
with open(OUTPUT, "w") as target:
    json.dump(document, target)
