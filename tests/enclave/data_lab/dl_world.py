"""The data lab's package builds, their archives, and the small datasets of the statistics tests
with their statistics counted by hand.

Matching: u1 with the matching ids m1 and m1b, u2 to u4 with one each. Segments: u1 "sports" and
"news", u2 and u5 "sports", u6 "travel" (u5 and u6 are not matched). Demographics: u1 "18-24"/"f",
u2 an empty age and "m", u3 "18-24" and no gender, u7 "25-34"/"f" (u7 is not matched). Embeddings
(three values each): u1 in the scopes "s1" and "s2", u2 and u8 in "s1" (u8 is not matched)."""

from __future__ import annotations

import importlib.util
import json
import tarfile
from pathlib import Path

import pyarrow as pa
import pyarrow.parquet as pq

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[2]
SCRIPTS = REPO / "resources" / "scripts" / "data_lab"
SPARK = REPO / "resources" / "packages" / "spark"
API_SOURCES = REPO / "resources" / "packages" / "data_lab_api"
# The utility package's safe-error part (the enclave image's, written to its contract).
STANDINS = HERE.parent / "data_science" / "standins"

_spec = importlib.util.spec_from_file_location("pack_archive", REPO / "tools" / "pack_archive.py")
pack_archive = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(pack_archive)

# Data-lab version -> the directory of the package build it carries, and the source roots of
# each build (later roots overlay earlier ones).
BUILD_OF = {13: "v13", 14: "v13", 15: "v15"}
BUILD_ROOTS = {
    "v15": [SPARK / "common", SPARK / "profiles" / "ab_v7", SPARK / "profiles" / "dl_v15"],
    "v13": [SPARK / "common", SPARK / "profiles" / "ab_v7", SPARK / "profiles" / "dl_v13"],
}
API_ARCHIVE = SCRIPTS / "v15" / "qj_media_dcr_api.tar.gz"
# Spark's settings for tiny tables (the package's session sets none of these), no web UI: the
# "spark-defaults.conf" of the containers that run the statistics.
SPARK_DEFAULTS = "spark.sql.shuffle.partitions 4\nspark.default.parallelism 4\nspark.ui.enabled false\n"
SCRIPT = SCRIPTS / "v15" / "publisher_data_statistics.py"


def package_archive(build: str) -> Path:
    return SCRIPTS / build / "qj_media_dcr.tar.gz"


def unpack(archive: Path, directory: Path) -> Path:
    with tarfile.open(archive) as opened:
        # Python before 3.11.4 has no extraction filters; the archives are our own.
        opened.extractall(directory, **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
    return directory


def _table(columns: dict, types: dict | None = None) -> pa.Table:
    types = types or {}
    return pa.table({name: pa.array(values, types.get(name, pa.string())) for name, values in columns.items()})


# Dataset name (as in the statistics) -> its table, as a validation node leaves "dataset.parquet".
DATASETS = {
    "users": _table({"user_id": ["u1", "u1", "u2", "u3", "u4"], "matching_id": ["m1", "m1b", "m2", "m3", "m4"]}),
    "segments": _table({"user_id": ["u1", "u1", "u2", "u5", "u6"],
                        "segment": ["sports", "news", "sports", "sports", "travel"]}),
    "demographics": _table({"user_id": ["u1", "u2", "u3", "u7"], "age": ["18-24", "", "18-24", "25-34"],
                            "gender": ["f", "m", None, "f"]}),
    "embeddings": _table({"user_id": ["u1", "u1", "u2", "u8"], "scope": ["s1", "s2", "s1", "s1"],
                          "e0": [0.1, 0.2, 0.3, 0.4], "e1": [1.0, 1.5, None, 2.0], "e2": [0.0, 0.0, 0.0, 0.0]},
                         {name: pa.float64() for name in ("e0", "e1", "e2")}),
}
# The node (and mount) of each dataset in a compiled data lab, and its member in the configuration.
NODE = {"users": "matching", "segments": "segments", "demographics": "demographics", "embeddings": "embeddings"}
MEMBER = {name: f"dataset_{name}" for name in DATASETS}


def count(value, users):
    return {"value": value, "num_users": users}


# The statistics of each dataset as counted above; "users" also stands alone.
STATISTICS = {
    "users": {"num_rows": 5, "num_users": 4, "num_matching_ids": 5},
    "segments": {"num_rows": 5, "num_users": 4, "num_segments": 3, "num_users_matched": 2,
                 "users_per_segment": [count("sports", 3), count("news", 1), count("travel", 1)]},
    "demographics": {"num_rows": 4, "num_users": 4, "num_users_matched": 3,
                     "users_per_age": [count("18-24", 2), count("25-34", 1), count(None, 1)],
                     "users_per_gender": [count("f", 2), count("m", 1), count(None, 1)]},
    "embeddings": {"num_rows": 4, "num_users": 3, "num_scopes": 2, "num_embeddings": 3, "num_users_matched": 2,
                   "users_per_scope": [count("s1", 3), count("s2", 1)]},
}
# What the build of versions 13 and 14 leaves null.
NEWER_MEMBERS = {"num_users_matched", "users_per_segment", "users_per_age", "users_per_gender", "users_per_scope"}


def expected(build: str, datasets) -> dict:
    """The statistics document of a lab with the matching dataset and `datasets`."""
    document = {}
    for name in DATASETS:
        values = STATISTICS[name] if name == "users" or name in datasets else None
        if values is not None and build == "v13":
            values = {key: None if key in NEWER_MEMBERS else value for key, value in values.items()}
        document[name] = values
    return document


def write_datasets(directory: Path, datasets, root: str | None = None) -> dict:
    """Writes the matching dataset and `datasets` below `directory` as the statistics container
    sees them ("<node>/dataset.parquet") and returns the configuration document, its paths under
    `root` (default: `directory`)."""
    config = {member: None for member in MEMBER.values()}
    for name in ("users", *datasets):
        target = directory / NODE[name] / "dataset.parquet"
        target.parent.mkdir(parents=True, exist_ok=True)
        pq.write_table(DATASETS[name], target)
        config[MEMBER[name]] = {"path": f"{root or directory}/{NODE[name]}/dataset.parquet"}
    return config


def write_config(path: Path, document) -> Path:
    path.write_text(document if isinstance(document, str) else json.dumps(document, separators=(",", ":")))
    return path
