"""The advertiser's view of the audiences ("activated_audiences.json"): the activated audiences as
uploaded, then every available retargeting and exclusion-targeting audience not among them, as not
published. An activated retargeting or exclusion-targeting audience that is not available is an
error."""

import json
import os

AVAILABLE = "/input/compute_available_audiences/available_audiences.json"
ACTIVATED = "/input/activated_audiences.json"

with open(AVAILABLE) as source:
    available = json.load(source)["available_audiences"]
# Audience types in the order of the available audiences (dicts keep it).
remaining = {
    "retarget": dict.fromkeys(entry["audience_type"] for entry in available.get("retarget", [])),
    "exclusion_targeting": dict.fromkeys(entry["audience_type"] for entry in available.get("exclusion_targeting", [])),
}
offered = {kind: set(types) for kind, types in remaining.items()}

manifest_hash, activated = None, []
if os.path.exists(ACTIVATED) and os.path.getsize(ACTIVATED) > 0:
    with open(ACTIVATED) as source:
        document = json.load(source)
    manifest_hash = document.get("advertiser_manifest_hash")
    activated = document.get("activated_audiences", [])
    for entry in activated:
        kind = entry["activation_type"]
        if kind in remaining:
            if entry["audience_type"] not in offered[kind]:
                raise ValueError(f"activated {kind} audience is not available")
            remaining[kind].pop(entry["audience_type"], None)

defaults = [{"audience_type": audience_type, "activation_type": kind, "is_published": False}
            for kind in ("retarget", "exclusion_targeting") for audience_type in remaining[kind]]
with open("/output/activated_audiences.json", "w") as target:
    json.dump({"advertiser_manifest_hash": manifest_hash, "activated_audiences": activated + defaults}, target)
