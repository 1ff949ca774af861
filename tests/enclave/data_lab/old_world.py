"""The small datasets of the statistics of data labs of versions 3 to 12, with their statistics
counted by hand, and the package builds those labs carry.

Matching: u1 (twice, with the matching ids m1 and m1b) to u4. Segments (ten distinct): u1 "s0"
and "s1", u2 "s0", u5 "s2" to "s9", u6 "s0"; u5 and u6 are not matched. Demographics: u1
"18-24"/"f", u2 an empty age and "m", u3 "18-24" and no gender, u5 neither, u7 "25-34"/"f".
Embeddings (ten values each): u1 in the scopes "a" and "b", u2 and u8 (not matched) in "a".

With the segments as the considered users (u1, u2, u5, u6; u1 and u2 matchable), and with the
embeddings as the considered users (u1, u2, u8; u1 and u2 matchable), the distributions are
those of SEGMENTS_CONSIDERED and EMBEDDINGS_CONSIDERED."""

from __future__ import annotations

from pathlib import Path

import pyarrow as pa
import pyarrow.parquet as pq

from dl_world import REPO, STANDINS, unpack
from support.packages import import_fresh

SCRIPTS = REPO / "resources" / "scripts"
# The data-lab version band -> the package archive its labs carry.
ARCHIVES = {
    "v3": SCRIPTS / "data_lab" / "v3" / "qj_media_dcr.tar.gz",
    "v5": SCRIPTS / "media_insights" / "v4" / "qj_media_dcr.tar.gz",
    "v6": SCRIPTS / "media_insights" / "v5" / "qj_media_dcr.tar.gz",
    "v11": SCRIPTS / "ab_media" / "v7" / "qj_media_dcr.tar.gz",
}
BOOTSTRAPS = {band: SCRIPTS / "data_lab" / band / "publisher_data_statistics.py" for band in ("v3", "v5", "v11")}
# Dataset kind -> its member in the configuration, and the node (mount) of the validated dataset in
# labs of versions 3 to 6 (later versions name the node after the kind).
MEMBER = {"matching": "dataset_users", "segments": "dataset_segments", "demographics": "dataset_demographics",
          "embeddings": "dataset_embeddings"}
OLDER_NODE = MEMBER


def import_build(band: str, directory: Path):
    unpack(ARCHIVES[band], directory)
    return import_fresh("qj_media_dcr", [directory, STANDINS])


def _table(columns: dict, floats=()) -> pa.Table:
    return pa.table({name: pa.array(values, pa.float64() if name in floats else pa.string())
                     for name, values in columns.items()})


def embeddings(users, scopes, width=10, rows=None):
    columns = {"user_id": users, "scope": scopes}
    columns.update({f"e{index}": [0.5] * len(users) for index in range(width)})
    return _table(columns, floats=[f"e{index}" for index in range(width)])


DATASETS = {
    "matching": _table({"user_id": ["u1", "u1", "u2", "u3", "u4"], "matching_id": ["m1", "m1b", "m2", "m3", "m4"]}),
    "segments": _table({"user_id": ["u1", "u1", "u2", *["u5"] * 8, "u6"],
                        "segment": ["s0", "s1", "s0", *[f"s{index}" for index in range(2, 10)], "s0"]}),
    "demographics": _table({"user_id": ["u1", "u2", "u3", "u5", "u7"], "age": ["18-24", "", "18-24", None, "25-34"],
                            "gender": ["f", "m", None, None, "f"]}),
    "embeddings": embeddings(["u1", "u1", "u2", "u8"], ["a", "b", "a", "a"]),
}

THIRD = 0.3333
SEGMENTS_CONSIDERED = {
    "segments_per_user_distributions": {"0": [0.0, 0.0], "1": [0.5, 0.5], "2": [0.25, 0.5], "3": [0.0, 0.0],
                                        "4": [0.0, 0.0], "5": [0.0, 0.0], "6": [0.0, 0.0], "7": [0.0, 0.0],
                                        "8": [0.25, 0.0]},
    "share_of_users_per_segment_distribution": {"s0": 0.75, "s1": 0.25,
                                                **{f"s{index}": 0.25 for index in range(2, 10)}},
    "demographics_distributions": {"18-24||f": [0.25, 0.5], "n/a||m": [0.25, 0.5], "n/a||n/a": [0.5, 0.0]},
}
EMBEDDINGS_CONSIDERED = {
    "segments_per_user_distributions": {"0": [THIRD, 0.0], "1": [THIRD, 0.5], "2": [THIRD, 0.5]},
    "share_of_users_per_segment_distribution": {"s0": 0.6667, "s1": THIRD},
    "demographics_distributions": {"18-24||f": [THIRD, 0.5], "n/a||m": [THIRD, 0.5], "n/a||n/a": [THIRD, 0.0]},
}


def write_datasets(directory: Path, tables: dict, root: str | None = None, nodes=OLDER_NODE) -> dict:
    """Writes `tables` (kind -> table) as the statistics container sees them
    ("<node>/dataset.parquet") and returns the configuration, its paths under `root`."""
    config = {member: None for member in MEMBER.values()}
    for kind, table in tables.items():
        target = directory / nodes[kind] / "dataset.parquet"
        target.parent.mkdir(parents=True, exist_ok=True)
        pq.write_table(table, target)
        config[MEMBER[kind]] = {"path": f"{root or directory}/{nodes[kind]}/dataset.parquet"}
    return config
