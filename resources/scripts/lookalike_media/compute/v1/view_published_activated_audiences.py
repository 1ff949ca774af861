"""The published part of the advertiser's activated-audience configuration."""

import json
import os

INPUT = "/input/activated_audiences.json"


def read_activated_audiences():
    if not (os.path.exists(INPUT) and os.path.getsize(INPUT) > 0):
        return {"advertiser_manifest_hash": None, "activated_audiences": []}
    with open(INPUT) as source:
        activated = json.load(source)
    return {
        "advertiser_manifest_hash": activated.get("advertiser_manifest_hash"),
        "activated_audiences": activated.get("activated_audiences") or [],
    }


if __name__ == "__main__":
    view = read_activated_audiences()
    view["activated_audiences"] = [
        audience for audience in view["activated_audiences"] if audience.get("is_published", False) is True
    ]
    with open("/output/activated_audiences.json", "w") as target:
        json.dump(view, target)
