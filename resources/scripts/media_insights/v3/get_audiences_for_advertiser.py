"""The advertiser's view of the activated audiences: every activated entry, then an unpublished
entry for each available retarget and exclusion-targeting audience not activated yet."""

import json
import os
import sys

ACTIVATED = "/input/activated_audiences.json"
KINDS = ("retarget", "exclusion_targeting")


def fail(message):
    sys.exit(f"Error: {message}")


if __name__ == "__main__":
    with open("/input/compute_available_audiences/available_audiences.json") as source:
        available = json.load(source)["available_audiences"]
    remaining = {kind: {entry["audience_type"] for entry in available[kind]} for kind in KINDS}
    activated = {"advertiser_manifest_hash": None, "activated_audiences": []}
    if os.path.exists(ACTIVATED) and os.path.getsize(ACTIVATED) > 0:
        with open(ACTIVATED) as source:
            activated = json.load(source)
    entries = activated.get("activated_audiences") or []
    seen = {kind: set() for kind in KINDS}
    for entry in entries:
        kind, audience_type = entry.get("activation_type"), entry.get("audience_type")
        if kind not in KINDS:
            continue
        # An audience activated twice, or one that is not available (any more), leaves no view.
        if audience_type in seen[kind]:
            fail(f"The {kind} audience '{audience_type}' is activated more than once")
        if audience_type not in remaining[kind]:
            fail(f"The activated {kind} audience '{audience_type}' is not available")
        seen[kind].add(audience_type)
        remaining[kind].remove(audience_type)
    defaults = [{"audience_type": audience_type, "activation_type": kind, "is_published": False}
                for kind in KINDS for audience_type in sorted(remaining[kind])]
    with open("/output/activated_audiences.json", "w") as target:
        json.dump({"advertiser_manifest_hash": activated.get("advertiser_manifest_hash"),
                   "activated_audiences": entries + defaults}, target)
