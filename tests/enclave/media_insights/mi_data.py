"""The small publisher and advertiser datasets of the media-insights tests, and the noise the
package adds to counts, recomputed for a given seed.

400 publisher users u000..u399, each with the matching id m000..m399 (u000 also with m000b);
u000..u199 follow "sports", the others "news"; odd users are aged "18-24", even ones have no age;
every third user is "m", the others "f". The advertiser's audience "A" holds exactly the sports
users (m000..m199 and m000b, and m001 a second time), "B" 99 users (m250..m348) and "a" one
(m300): "A" is separable from the rest by the segment alone."""

import json

import numpy as np

USERS = 400
SEED_HEX = "0badcafe" + "00" * 28  # RESULT_HASH_HASH of the tests


def user(index: int) -> str:
    return f"u{index:03}"


def csv(rows) -> str:
    return "".join(",".join(row) + "\n" for row in rows)


MATCHING = csv([(user(i), f"m{i:03}") for i in range(USERS)] + [(user(0), "m000b")])
SEGMENTS = csv((user(i), "sports" if i < 200 else "news") for i in range(USERS))
DEMOGRAPHICS = csv((user(i), "18-24" if i % 2 else "", "m" if i % 3 == 0 else "f") for i in range(USERS))
AUDIENCE_ROWS = ([(f"m{i:03}", "A") for i in range(200)] + [("m000b", "A"), ("m001", "A")]
                 + [(f"m{i:03}", "B") for i in range(250, 349)] + [("m300", "a")])
AUDIENCES = csv(AUDIENCE_ROWS)

# Audience type: (advertiser rows after deduplication, matched publisher users)
COUNTS = {"A": (201, 200), "B": (99, 99), "a": (1, 1)}


def seed_of(hex_text: str) -> int:
    """The seed rule: the first four bytes of the hexadecimal text, little-endian."""
    return int.from_bytes(bytes.fromhex(hex_text)[:4], "little")


def noisy(values, hex_text=SEED_HEX):
    """The values with the noise of a generator seeded from `hex_text`, drawn in order."""
    rng = np.random.default_rng(seed_of(hex_text))
    return [int(round(max(value + rng.laplace(0.0, 10.0), 0.0))) for value in values]


def expected_statistics(min_overlap=150, hex_text=SEED_HEX):
    """(audience type, advertiser size, overlap size) as overlap_basic computes them."""
    values = noisy([count for counts in COUNTS.values() for count in counts], hex_text)
    rows = []
    for index, audience_type in enumerate(COUNTS):
        advertiser, overlap = values[2 * index], values[2 * index + 1]
        rows.append((audience_type, advertiser, overlap if overlap >= min_overlap else 0))
    return rows


def config(**features) -> str:
    document = {
        "modelEvaluation": {"preScopeMerge": [], "postScopeMerge": ["ROC_CURVE"]},
        "enableDebugMode": False,
        "enableRetargeting": True,
        "enableInsights": True,
        "enableLookalike": True,
        "hideAbsoluteValuesFromInsights": False,
        "enableExclusionTargeting": True,
    }
    document.update(features)
    return json.dumps(document, separators=(",", ":"))
