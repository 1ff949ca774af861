"""Synthetic publisher and advertiser tables of N users, the same for the same N and seed.

Every user has one matching id; 60 % of the users are in 1 to 3 of 5 advertiser audience types
(the advertiser also brings as many matching ids again that match no user, and a few rows twice);
every user follows 2 of 30 segments; age and gender come from small sets, some of them empty.

Written as Parquet (the Spark packages' ingested tables) and as CSV without header (the uploads
that the SQLite package ingests), one file per table.
"""

from __future__ import annotations

import argparse
from pathlib import Path

import numpy as np
import pyarrow as pa
import pyarrow.csv as pacsv
import pyarrow.parquet as pq

AUDIENCE_TYPES = ["Sports fans", "Travel", "auto_intenders", "B2B", "Parents"]
SEGMENTS = [f"segment-{i:02}" for i in range(30)]
AGES = ["18-24", "25-34", "35-44", "45-54", "55-64", "65+", ""]
AGE_WEIGHTS = [0.14, 0.2, 0.2, 0.16, 0.12, 0.08, 0.1]
GENDERS = ["f", "m", "d", ""]
GENDER_WEIGHTS = [0.47, 0.45, 0.03, 0.05]
TABLES = ("matching", "segments", "demographics", "audiences")


def _ids(prefix: str, numbers: np.ndarray) -> pa.Array:
    # Hexadecimal ids of fixed width, spread over the id space like real hashed ids.
    scrambled = (numbers.astype(np.uint64) * np.uint64(0x9E3779B97F4A7C15)) & np.uint64(0xFFFFFFFFFFFF)
    return pa.array(np.char.add(prefix, np.char.mod("%012x", scrambled)).astype(object), pa.string())


def generate(users: int, seed: int = 50) -> dict[str, pa.Table]:
    rng = np.random.default_rng(seed)
    index = np.arange(users)
    user_ids = _ids("u", index)
    matching_ids = _ids("m", index)
    matching = pa.table({"user_id": user_ids, "matching_id": matching_ids})

    # Two distinct segments per user: a first one, and a second one at an offset of 1..29.
    first = rng.integers(0, len(SEGMENTS), users)
    second = (first + rng.integers(1, len(SEGMENTS), users)) % len(SEGMENTS)
    segment_names = np.array(SEGMENTS, dtype=object)
    segments = pa.table({"user_id": pa.concat_arrays([user_ids, user_ids]),
                         "segment": pa.array(np.concatenate([segment_names[first], segment_names[second]]),
                                             pa.string())})

    demographics = pa.table({
        "user_id": user_ids,
        "age": pa.array(np.array(AGES, dtype=object)[rng.choice(len(AGES), users, p=AGE_WEIGHTS)], pa.string()),
        "gender": pa.array(np.array(GENDERS, dtype=object)[rng.choice(len(GENDERS), users, p=GENDER_WEIGHTS)],
                           pa.string()),
    })

    # 60 % of the users in 1..3 audience types (distinct types per user).
    members = index[rng.random(users) < 0.6]
    how_many = rng.integers(1, 4, len(members))
    order = np.argsort(rng.random((len(members), len(AUDIENCE_TYPES))), axis=1)
    audience_rows, type_rows = [], []
    for slot in range(3):
        chosen = how_many > slot
        audience_rows.append(members[chosen])
        type_rows.append(order[chosen, slot])
    audience_users = np.concatenate(audience_rows)
    audience_types = np.concatenate(type_rows)
    # Advertiser ids that match no publisher user, and 1 % of the rows twice.
    strangers = rng.integers(0, len(AUDIENCE_TYPES), users // 2)
    twice = rng.choice(len(audience_users), len(audience_users) // 100, replace=False)
    type_names = np.array(AUDIENCE_TYPES, dtype=object)
    audiences = pa.table({
        "matching_id": pa.concat_arrays([_ids("m", audience_users), _ids("x", np.arange(len(strangers))),
                                         _ids("m", audience_users[twice])]),
        "audience_type": pa.array(np.concatenate([type_names[audience_types], type_names[strangers],
                                                  type_names[audience_types[twice]]]), pa.string()),
    })
    return {"matching": matching, "segments": segments, "demographics": demographics, "audiences": audiences}


def write(directory: Path, users: int, seed: int = 50) -> dict[str, dict[str, str]]:
    """{table: {"parquet": path, "csv": path}} under `directory`; tables already written for the
    same N and seed are reused."""
    directory.mkdir(parents=True, exist_ok=True)
    paths = {name: {"parquet": str(directory / f"{name}.parquet"), "csv": str(directory / f"{name}.csv")}
             for name in TABLES}
    stamp = directory / "generated"
    if stamp.exists() and stamp.read_text() == f"{users} {seed}":
        return paths
    for name, table in generate(users, seed).items():
        pq.write_table(table, paths[name]["parquet"], row_group_size=1 << 20)
        pacsv.write_csv(table, paths[name]["csv"], pacsv.WriteOptions(include_header=False, quoting_style="needed"))
    stamp.write_text(f"{users} {seed}")
    return paths


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("users", type=int)
    parser.add_argument("directory", type=Path)
    parser.add_argument("--seed", type=int, default=50)
    arguments = parser.parse_args()
    print(write(arguments.directory, arguments.users, arguments.seed))
