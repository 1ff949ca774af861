"""A small publisher and advertiser whose results can be worked out by hand.

Publisher users "u0000".."u1049" (1050 relevant users). Users 0..799 have the matching id
"m0000".."m0799", the others none. Every user has the segment "sports" when its number is a
multiple of 4, else "news", and also "music" when it is a multiple of 5. Demographics: age
"18-24" for even numbers, "25-34" for odd ones (user 1 has none), gender "f" for multiples of 3,
else "m".

Advertiser: audience "A" holds the matching ids of users 0, 4, 8, .. 796 (200 matched persons,
exactly the matchable sports users) and 50 ids the publisher lacks, with the line of "m0000"
twice more; audience `B` (a name made to break SQL text and dot-commands) holds the odd users
below 100 (50 matched) and 10 unknown ids.
"""

USERS = 1050
MATCHABLE = 800
B = "B'); DROP TABLE advertiser; --.import x"


def user(number: int) -> str:
    return f"u{number:04d}"


def matching_id(number: int) -> str:
    return f"m{number:04d}"


def matching_csv() -> str:
    return "".join(f"{user(i)},{matching_id(i)}\n" for i in range(MATCHABLE))


def segments_csv() -> str:
    lines = []
    for i in range(USERS):
        lines.append(f"{user(i)},{'sports' if i % 4 == 0 else 'news'}\n")
        if i % 5 == 0:
            lines.append(f"{user(i)},music\n")
    return "".join(lines)


def demographics_csv() -> str:
    lines = []
    for i in range(USERS):
        age = "" if i == 1 else ("18-24" if i % 2 == 0 else "25-34")
        lines.append(f"{user(i)},{age},{'f' if i % 3 == 0 else 'm'}\n")
    return "".join(lines)


def audiences_csv() -> str:
    lines = [f"{matching_id(i)},A\n" for i in range(0, MATCHABLE, 4)]
    lines += [f"x{i:03d},A\n" for i in range(50)]
    lines += [f"{matching_id(0)},A\n"] * 2
    lines += [f"{matching_id(i)},{B}\n" for i in range(1, 100, 2)]
    lines += [f"y{i:03d},{B}\n" for i in range(10)]
    return "".join(lines)


def embeddings_csv() -> str:
    """Two scopes; in each, the sports users point one way and the others another."""
    lines = []
    for scope in ("news_site", "app"):
        for i in range(USERS):
            if scope == "app" and i % 2:
                continue
            sports = i % 4 == 0
            values = [1.0 if sports else -1.0, 0.5 * (i % 7) / 7, 0.25 if scope == "app" else -0.25]
            lines.append(",".join([user(i), scope, *(f"{value:.4f}" for value in values)]) + "\n")
    return "".join(lines)


def upload_all(room, demographics=True, embeddings=False) -> None:
    room.upload("audiences", audiences_csv())
    room.upload("matching", matching_csv())
    room.upload("segments", segments_csv())
    if demographics:
        room.upload("demographics", demographics_csv())
    if embeddings:
        room.upload("embeddings", embeddings_csv())


def run_ingestion(room) -> None:
    for node in ("ingest_audiences", "ingest_matching", "ingest_segments", "ingest_demographics",
                 "ingest_embeddings", "compute_relevant_users", "overlap_basic"):
        room.run_ok(node)


SPORTS_USERS = {user(i) for i in range(0, USERS, 4)}
EVALUATION = {"preScopeMerge": ["ROC_CURVE", "JACCARD", "DISTANCE_TO_EMBEDDING"],
              "postScopeMerge": ["ROC_CURVE", "JACCARD"]}
# The advertiser's activation: reach 10 twice (the second is the same pair), 50 unpublished, 29
# without "is_published".
ACTIVATED = {
    "advertiser_manifest_hash": "ab" * 32,
    "activated_audiences": [
        {"audience_type": "A", "reach": 10, "is_published": True},
        {"audience_type": "A", "reach": 10.0, "is_published": True},
        {"audience_type": "A", "reach": 50, "is_published": False},
        {"audience_type": "A", "reach": 29},
    ],
}
PIPELINE = ["ingest_audiences", "ingest_matching", "ingest_segments", "ingest_demographics", "ingest_embeddings",
            "compute_relevant_users", "overlap_basic", "consentless_overlap_insights", "prepare_training_data",
            "score_users", "create_activated_audiences", "get_lookalike_audience", "modelled_audience_insights",
            "modelled_audience_insights_view", "view_activated_audiences", "view_published_activated_audiences",
            "compute_audience_sizes", "retrieve_model_quality_report"]
