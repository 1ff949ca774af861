"""The publisher's view of the activated audiences: only the published ones."""

import json
import os

ACTIVATED = "/input/activated_audiences.json"

if __name__ == "__main__":
    view = {"advertiser_manifest_hash": None, "activated_audiences": []}
    if os.path.exists(ACTIVATED) and os.path.getsize(ACTIVATED) > 0:
        with open(ACTIVATED) as source:
            activated = json.load(source)
        view = {
            "advertiser_manifest_hash": activated.get("advertiser_manifest_hash"),
            "activated_audiences": [entry for entry in activated.get("activated_audiences") or []
                                    if entry.get("is_published") is True],
        }
    with open("/output/activated_audiences.json", "w") as target:
        json.dump(view, target)
