"""A small publisher and advertiser whose results can be worked out by hand.

Publisher users "u0000".."u1049" (1050 relevant users); users 0..799 have the matching id
"m0000".."m0799" (user 0 also "m0000b"), the others none. Every user follows "sports" when its
number is a multiple of 4, else "news", and also "music" when it is a multiple of 5. Demographics:
age "18-24" for even numbers, "25-34" for odd ones (user 1 has none), gender "f" for multiples of
3, else "m".

Advertiser: audience "A" holds the matching ids of users 0, 4, .. 796 (200 matched users, exactly
the matchable sports users; user 0 through both of its ids), 50 ids the publisher lacks and the
line of "m0000" twice more; audience `B` (a name made to break SQL text and dot-commands) holds the
odd users below 100 (50 matched) and 10 unknown ids."""

import json

import numpy as np

USERS = 1050
MATCHABLE = 800
B = "B'); DROP TABLE advertiser; --\n.shell touch /output/pwned"
SEED_HEX = "0badcafe" + "00" * 28


def user(number: int) -> str:
    return f"u{number:04d}"


def matching_id(number: int) -> str:
    return f"m{number:04d}"


def _csv(rows) -> str:
    return "".join(",".join(f'"{value}"' if any(c in value for c in ',"\n') else value for value in row) + "\n"
                   for row in rows)


MATCHING = _csv([(user(i), matching_id(i)) for i in range(MATCHABLE)] + [(user(0), "m0000b")])
SEGMENTS = _csv([row for i in range(USERS) for row in
                 [(user(i), "sports" if i % 4 == 0 else "news")] + ([(user(i), "music")] if i % 5 == 0 else [])])
DEMOGRAPHICS = _csv((user(i), "" if i == 1 else ("18-24" if i % 2 == 0 else "25-34"), "f" if i % 3 == 0 else "m")
                    for i in range(USERS))
AUDIENCES = _csv([(matching_id(i), "A") for i in range(0, MATCHABLE, 4)] + [("m0000b", "A")]
                 + [(f"x{i:03d}", "A") for i in range(50)] + [(matching_id(0), "A")] * 2
                 + [(matching_id(i), B) for i in range(1, 100, 2)] + [(f"y{i:03d}", B) for i in range(10)])
# Advertiser rows after removing repeated pairs, and matched users, per audience in name order.
COUNTS = {"A": (251, 200), B: (60, 50)}
SPORTS = {user(i) for i in range(0, USERS, 4)}
MATCHED_B = [user(i) for i in range(1, 100, 2)]


def seed_of(hex_text: str) -> int:
    return int.from_bytes(bytes.fromhex(hex_text)[:4], "little")


def noisy(values, hex_text=SEED_HEX):
    """The values with the noise of a generator seeded from `hex_text`, drawn in order."""
    rng = np.random.default_rng(seed_of(hex_text))
    return [int(round(max(value + rng.laplace(0.0, 10.0), 0.0))) for value in values]


def config(version: int, evaluation=None, **switches) -> str:
    """"lm_dcr_config.json" as the compiler of `version` writes it (switches by member name)."""
    members = ["enableDebugMode", "enableRetargeting", "enableInsights", "enableLookalike"]
    members += ["hideAbsoluteValuesFromInsights"] if version >= 1 else []
    members += ["enableExclusionTargeting"] if version >= 3 else []
    document = {"modelEvaluation": evaluation, **{member: switches.get(member, False) for member in members}}
    return json.dumps(document, separators=(",", ":"))


EVERYTHING = {"enableRetargeting": True, "enableInsights": True, "enableLookalike": True,
              "enableExclusionTargeting": True}
EVALUATION = {"preScopeMerge": ["ROC_CURVE"], "postScopeMerge": ["ROC_CURVE", "JACCARD"]}

# Embeddings in two scopes (the second with a name made to break SQL text): every user in the
# first, the even users in the second; the sports users point one way, the others another.
SCOPES = ["news_site", "app'; DROP TABLE embeddings; --"]


def embeddings_csv() -> str:
    rows = []
    for scope in SCOPES:
        for i in range(USERS):
            if scope != SCOPES[0] and i % 2:
                continue
            values = [1.0 if i % 4 == 0 else -1.0, 0.5 * (i % 7) / 7, 0.25 if scope == SCOPES[0] else -0.25]
            rows.append((user(i), scope, *(f"{value:.4f}" for value in values)))
    return _csv(rows)
