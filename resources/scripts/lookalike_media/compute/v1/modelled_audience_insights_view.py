"""The insights of the activated audiences that the advertiser has published."""

import json
import os

from kelvarion_util.error import catch_safe_error


def published_pairs(path):
    if not (os.path.exists(path) and os.path.getsize(path) > 0):
        return set()
    with open(path) as source:
        activated = json.load(source)
    return {
        (audience["audience_type"], audience["reach"])
        for audience in activated.get("activated_audiences") or []
        if audience.get("is_published", False) is True
    }


if __name__ == "__main__":
    with catch_safe_error():
        published = published_pairs("/input/activated_audiences.json")
        with open("/input/modelled_audience_insights/segments.json") as source:
            insights = json.load(source)
        kept = [
            audience for audience in insights["audiences"]
            if (audience["audience_type"], audience.get("reach")) in published
        ]
        with open("/output/segments.json", "w") as target:
            json.dump({"audiences": kept}, target)
