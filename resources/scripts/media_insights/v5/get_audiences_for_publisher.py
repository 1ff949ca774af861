"""The publisher's view of the audiences ("activated_audiences.json"): the activated audiences the
advertiser has published, in their order."""

import json
import os

ACTIVATED = "/input/activated_audiences.json"

manifest_hash, published = None, []
if os.path.exists(ACTIVATED) and os.path.getsize(ACTIVATED) > 0:
    with open(ACTIVATED) as source:
        document = json.load(source)
    manifest_hash = document.get("advertiser_manifest_hash")
    published = [entry for entry in document.get("activated_audiences", []) if entry.get("is_published", False)]

with open("/output/activated_audiences.json", "w") as target:
    json.dump({"advertiser_manifest_hash": manifest_hash, "activated_audiences": published}, target)
