"""The advertiser's view of the activated audiences: every activated entry, then an unpublished
entry for each available retarget audience not activated yet."""

import json
import os
import sys

ACTIVATED = "/input/activated_audiences.json"

if __name__ == "__main__":
    with open("/input/compute_available_audiences/available_audiences.json") as source:
        available = json.load(source)["available_audiences"]
    remaining = {entry["audience_type"] for entry in available if entry["activation_type"] == "retarget"}
    activated = {"advertiser_manifest_hash": None, "activated_audiences": []}
    if os.path.exists(ACTIVATED) and os.path.getsize(ACTIVATED) > 0:
        with open(ACTIVATED) as source:
            activated = json.load(source)
    entries = activated.get("activated_audiences") or []
    seen = set()
    for entry in entries:
        if entry.get("activation_type") != "retarget":
            continue
        # An audience activated twice, or one that is not available (any more), leaves no view.
        audience_type = entry.get("audience_type")
        if audience_type in seen:
            sys.exit(f"Error: The retarget audience '{audience_type}' is activated more than once")
        if audience_type not in remaining:
            sys.exit(f"Error: The activated retarget audience '{audience_type}' is not available")
        seen.add(audience_type)
        remaining.remove(audience_type)
    defaults = [{"audience_type": audience_type, "activation_type": "retarget", "is_published": False}
                for audience_type in sorted(remaining)]
    with open("/output/activated_audiences.json", "w") as target:
        json.dump({"advertiser_manifest_hash": activated.get("advertiser_manifest_hash"),
                   "activated_audiences": entries + defaults}, target)
