"""The advertiser's activated-audience configuration as stored."""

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
    with open("/output/activated_audiences.json", "w") as target:
        json.dump(read_activated_audiences(), target)
