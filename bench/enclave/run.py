"""Times the main path of the newest enclave package of each family on synthetic data of N users,
beside a reference computation of the same numbers on one machine (DuckDB), whose results it
compares with the package's outputs. Needs DuckDB beyond the development set:
`pip install -r requirements-enclave-bench.txt`.

    python bench/enclave/run.py --users 250000 1000000 --work /tmp/enclave-bench \
        [--families ab mi lm] [--sources old=/tmp/old new=.] [--digests out.json] [--compare earlier.json]
        [--warm-up 20000]

Families: "ab" RA-vazev version 7 (relevant users, overlap, insights under the default aggregation
list and under a list that leaves the segments out), "mi" media insights version 5 (relevant
users, overlap, insights), "lm" the SQLite package of lookalike compute version 3 (ingestion of
the four uploads, relevant users, insights), "dl" the data-lab version 15 statistics of the
matching, segments and demographics tables, "vl" generation 15's validation of each upload.

What each reference does and how the outputs are checked:
- A step that writes a Parquet dataset (relevant users, overlap): its reference writes the same
  dataset, and the two must hold the same rows.
- The lookalike ingestions: the reference reads the same CSV and writes a DuckDB database of the
  same tables (each map's codes, the encoded and de-duplicated rows) with the same keys (an index
  for each of the step's indexes, a primary key for a map's codes, which SQLite keeps as rowids);
  the step's database must hold the same tables, indexes and rows. The lookalike relevant users and
  insights run on those reference databases as the step runs on its own.
- Every JSON document a step writes or returns (the insights, the overlap counts and metadata,
  the data-lab statistics, the lookalike ingestion report) is compared whole with the one its
  reference builds: every member of every object, every item of every list in the order the
  package defines (audience types, aggregations, rows, possible values, value counts), and no
  member more. Numbers are equal, except the shares and affinities, which the package rounds to 3
  places and which must lie within 5e-4 of the reference's unrounded value, and the estimated
  dataset sizes of the RA-vazev metadata, which must lie between the rows times the shortest and
  times the longest row. The random ids of the insights must be ids.
- The "vl" rows time generation 15's runner and gate around the tests' stand-in for the maker's
  checking package, not the maker's package: they are no step of the enclave's own work and the
  table shows them apart.

The packages are imported from the sources of each `--sources` entry (label=checkout root, default
this checkout), one after the other on the same data: `git archive <rev> resources/packages | tar
-x -C /tmp/old` gives an older revision's. Every output file is digested (Parquet datasets by their
sorted rows, the random ids of the insights made deterministic; timer reports left out), and the
digests of all sources must agree; `--compare` checks them against those of an earlier run
(`--digests`), file by file, for the user counts and families of this run (which the earlier run
must have too).

Spark runs as local[2] with a 3 GB driver and 8 shuffle partitions, DuckDB with 2 threads, the
SQLite package (and its reference) on 2 CPUs; the table shows, per step: seconds, reference
seconds, their ratio, and the growth of the seconds from the first to the last N.

The enclave runs each Spark step in a fresh JVM, which pays a cost that does not grow with the
data: starting the Spark session (importing PySpark and starting the JVM), and the JVM's first run
of Spark's code (its first job). That cost is measured once in a new process, as the enclave starts
one, and printed in rows of its own: the session start, the first job's time beyond a second run
of the same job, and their sum, the fixed cost per Spark step. The step rows leave it out:
- by default, before the first N every Spark step runs twice, untimed, on data of `--warm-up`
  users (20,000): a step's row is its run in a warm JVM, the work that grows with the data. A
  step's first run pays a first-run cost of its own (its own code and queries run cold) even in a
  JVM that the steps before it warmed: the table prints it for each step, its first warm-up run
  beyond its second (the first step's holds the JVM's first job too; a step whose Spark code the
  steps before it ran already pays less). The enclave's figure is about the row plus the fixed cost
  plus that cost;
- `--warm-up 0` leaves out those runs. The session is started before any step, and only the first
  Spark step of the run pays the first job; every other step runs its own code cold but in a JVM
  that earlier steps warmed. Its rows are neither the warm figure nor the enclave's.
"""

from __future__ import annotations

import argparse
import hashlib
import io
import itertools
import json
import os
import re
import secrets
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import duckdb
import pandas as pd
import pyarrow.parquet as pq

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[1]
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(REPO / "tools"))
sys.path.insert(0, str(REPO / "tests"))
import data as synthetic  # noqa: E402
import pack_archive  # noqa: E402
from support.standins import install_kelvarion_util  # noqa: E402

SEED_HEX = "0badcafe" + "00" * 28
NA = "N/A"
AB_GROUPINGS = [["interest"], ["age"], ["gender"], ["interest", "age"], ["interest", "gender"], ["age", "gender"]]


# --- packages -----------------------------------------------------------------------------------

def import_package(sources: Path, roots: list[str], scratch: Path):
    """The package qj_media_dcr built from `roots` (below sources/resources/packages), as the
    packer lays it out, imported fresh."""
    import importlib
    import pkgutil

    files = pack_archive.collect([sources / "resources" / "packages" / root for root in roots])
    target = Path(tempfile.mkdtemp(dir=scratch)) / "qj_media_dcr"
    for name, content in files.items():
        (target / name).parent.mkdir(parents=True, exist_ok=True)
        (target / name).write_bytes(content)
    for module in [m for m in sys.modules if m == "qj_media_dcr" or m.startswith("qj_media_dcr.")]:
        del sys.modules[module]
    sys.path.insert(0, str(target.parent))
    try:
        package = importlib.import_module("qj_media_dcr")
        for info in pkgutil.walk_packages(package.__path__, prefix="qj_media_dcr."):
            importlib.import_module(info.name)
        return package
    finally:
        sys.path.remove(str(target.parent))


def deterministic_ids():
    counter = itertools.count()
    secrets.token_hex = lambda size=32: hashlib.sha256(str(next(counter)).encode()).hexdigest()[: 2 * size]


# --- digests ------------------------------------------------------------------------------------

# Files of a family's directory that are no output of its package: the timings, and the data
# lab's configuration, which the bench writes and which names this run's paths.
NOT_OUTPUTS = ("timer_report.csv", "datalab_config.json")


def digest_outputs(directory: Path) -> dict[str, str]:
    result = {}
    for path in sorted(directory.rglob("*")):
        relative = str(path.relative_to(directory))
        if path.is_dir() and path.name.endswith(".parquet"):
            frame = pq.read_table(path).to_pandas()
            frame = frame.sort_values(list(frame.columns), kind="stable").reset_index(drop=True)
            text = frame.to_csv(index=False).encode()
            result[relative] = hashlib.sha256(text).hexdigest()
        elif path.is_file() and ".parquet" not in relative and path.name not in NOT_OUTPUTS:
            result[relative] = hashlib.sha256(path.read_bytes()).hexdigest()
    return result


# --- helpers ------------------------------------------------------------------------------------

def round_half_even(value, bucket):
    return int(round(value / bucket)) * bucket


class Near:
    """A value that the package rounds to 3 places: a number within half a unit of the last place
    of the reference's unrounded value."""

    TOLERANCE = 5e-4 + 1e-9

    def __init__(self, value):
        self.value = value

    def __repr__(self):
        return f"~{self.value!r}"


class Between:
    """An integer the package estimates: from `low` to `high`."""

    def __init__(self, low, high):
        self.low, self.high = low, high

    def __repr__(self):
        return f"{self.low}..{self.high}"


# A random id of the insights (64 hexadecimal digits).
RANDOM_ID = re.compile(r"[0-9a-f]{64}")


def kind(value):
    return bool if isinstance(value, bool) else float if isinstance(value, float) else int if isinstance(
        value, int) else type(value)


def differences(got, expected, path):
    """The differences of the JSON value `got` from `expected`: dictionaries have the same
    members, lists the same items in the same order, a Near or Between stands for a number in its
    range, RANDOM_ID for an id, anything else for an equal value of the same kind (a number is no
    boolean, an integer no float)."""
    if isinstance(expected, Near):
        number = isinstance(got, (int, float)) and not isinstance(got, bool)
        if not number or expected.value is None or abs(got - expected.value) > Near.TOLERANCE:
            yield f"{path}: {got!r} !~ {expected.value!r}"
    elif isinstance(expected, Between):
        if not isinstance(got, int) or isinstance(got, bool) or not expected.low <= got <= expected.high:
            yield f"{path}: {got!r} not in {expected!r}"
    elif expected is RANDOM_ID:
        if not isinstance(got, str) or not RANDOM_ID.fullmatch(got):
            yield f"{path}: {got!r} is no id"
    elif isinstance(expected, dict):
        if not isinstance(got, dict):
            yield f"{path}: {got!r} is no object"
            return
        if sorted(got) != sorted(expected):
            yield f"{path} members: {sorted(got)} != {sorted(expected)}"
        for key, value in expected.items():
            if key in got:
                yield from differences(got[key], value, f"{path}.{key}")
    elif isinstance(expected, list):
        if not isinstance(got, list):
            yield f"{path}: {got!r} is no list"
            return
        if len(got) != len(expected):
            yield f"{path}: {len(got)} items != {len(expected)}"
        for number, (item, value) in enumerate(zip(got, expected)):
            yield from differences(item, value, f"{path}[{number}]")
    elif got != expected or kind(got) != kind(expected):
        yield f"{path}: {got!r} != {expected!r}"


class Check:
    def __init__(self):
        self.failures = []

    def equal(self, what, got, expected):
        if got != expected:
            self.failures.append(f"{what}: {got!r} != {expected!r}")

    def document(self, what, got, expected, shown=8):
        """The JSON document `got` whole against `expected` (see differences); the first `shown`
        differences are reported, and how many there are."""
        found = list(differences(got, expected, what))
        self.failures += found[:shown]
        if len(found) > shown:
            self.failures.append(f"{what}: {len(found) - shown} more differences")


def timed(function, *args, **kwargs):
    started = time.perf_counter()
    value = function(*args, **kwargs)
    return time.perf_counter() - started, value


# Reference results by step, computed once per N and shared by the runs of several sources.
REFERENCES = {}


def reference_of(step, function, *args):
    if step not in REFERENCES:
        REFERENCES[step] = timed(function, *args)
    return REFERENCES[step]


def connect():
    connection = duckdb.connect()
    connection.execute("SET threads TO 2")
    return connection


def on_two_cpus(function, *args):
    """function(*args) run on two of the CPUs this thread may use, as are its threads and the
    programs it starts (SQLite's sorters, the sqlite3 program, DuckDB's workers): the SQLite
    package sizes itself by its CPUs, the other engines run on two threads."""
    allowed = os.sched_getaffinity(0)
    os.sched_setaffinity(0, sorted(allowed)[:2])
    try:
        return function(*args)
    finally:
        os.sched_setaffinity(0, allowed)


def reference_directory(out: Path) -> Path:
    """Where the references of a family's steps write their datasets (beside the outputs of the
    sources, not digested)."""
    directory = out.parents[1] / "reference" / out.name
    directory.mkdir(parents=True, exist_ok=True)
    return directory


def same_rows(db, written: Path, reference: Path) -> bool:
    """Whether the Parquet dataset a step wrote (a directory of part files) and the one its
    reference wrote hold the same rows, as many times each."""
    step, ours = f"'{written}/*.parquet'", f"'{reference}'"
    return db.execute(f"""SELECT count(*) FROM ((SELECT * FROM {step} EXCEPT ALL SELECT * FROM {ours})
                          UNION ALL (SELECT * FROM {ours} EXCEPT ALL SELECT * FROM {step}))""").fetchone()[0] == 0


def dataset_reference(step, check: Check, db, written: Path, references: Path, function, *args):
    """reference_of for a step that writes the Parquet dataset `written`: `function(db, *args,
    target)` writes the reference's own dataset of that name under `references`, and the two must
    hold the same rows."""
    target = references / written.name
    result = reference_of(step, function, db, *args, target)
    check.equal(f"{step} rows", same_rows(db, written, target), True)
    return result


def relevant_reference(db, segments, target: Path):
    """The relevant users as the step writes them, the distinct users of the segments in the
    scope "NO_SCOPE", written as Parquet at `target`; their number."""
    return db.execute(f"COPY (SELECT DISTINCT user_id, 'NO_SCOPE' AS scope FROM '{segments}') "
                      f"TO '{target}' (FORMAT parquet)").fetchone()[0]


def overlap_reference(db, p, target: Path):
    """The overlap as the step writes it, one row per matched user and audience type with the
    smallest matching id that links them, written as Parquet at `target`; {(audience type,):
    (advertiser rows, matched users)}."""
    db.execute(f"""CREATE OR REPLACE TEMP TABLE pairs AS
        SELECT m.user_id, a.audience_type, min(m.matching_id) AS matching_id
        FROM '{p['matching']}' m JOIN '{p['audiences']}' a USING (matching_id) GROUP BY 1, 2""")
    db.execute(f"COPY pairs TO '{target}' (FORMAT parquet)")
    return grouped_counts(db, f"""
        WITH o AS (SELECT audience_type, count(*) AS n FROM pairs GROUP BY 1)
        SELECT a.audience_type, count(*) AS advertiser, coalesce(any_value(o.n), 0) AS overlap
        FROM '{p['audiences']}' a LEFT JOIN o USING (audience_type) GROUP BY 1""",
        ["audience_type"], ["advertiser", "overlap"])


def grouped_counts(connection, sql, key, value_columns):
    frame = connection.execute(sql).df()
    return {tuple(row[:len(key)]): tuple(row[len(key):]) for row in
            frame[[*key, *value_columns]].itertuples(index=False, name=None)}


def insights_document(types, groupings, possible, rows, columns, order=None, total=None):
    """The insights document ("segments.json") as the reference expects it whole: the publisher
    total (unless None), then for each audience type of `types`, in that order, one aggregation per
    grouping of `groupings`, in that order, each with a random id, its columns (the grouping's,
    then `columns`), the possible values of each of its columns (`possible`) and its rows, ordered
    by `order(grouping, values)` (default: the values). `rows`: {(audience type, grouping,
    values): result values}, the first three of them shares, which the package rounds."""
    order = order or (lambda key, values: values)
    audiences = []
    for audience_type in types:
        aggregations = []
        for key in map(tuple, groupings):
            kept = sorted((values, result) for (kind, grouping, values), result in rows.items()
                          if kind == audience_type and grouping == key)
            kept.sort(key=lambda item: order(key, item[0]))
            aggregations.append({
                "id": RANDOM_ID, "audience_type": audience_type, "columns": [*key, *columns],
                "aggregation": [{"column": column, "possible_values": possible[column]} for column in key],
                "rows": [[*values, *map(Near, result[:3]), *result[3:]] for values, result in kept]})
        audiences.append({"audience_type": audience_type, "aggregations": aggregations})
    return {"audiences": audiences} if total is None else {"total_publisher": total, "audiences": audiences}


# The result columns of the media-insights and lookalike insights.
INSIGHT_COLUMNS = ["affinity_ratio", "share_in_overlap", "share_in_addressable_audience", "addressable_audience_size",
                   "count_users_overlap"]


# --- RA-vazev version 7 -------------------------------------------------------------------------

def run_ab(qj, ss, paths, out: Path, check: Check):
    family = "ab"
    p = {name: value["parquet"] for name, value in paths.items()}
    scratch = str(out / "scratch")
    references = reference_directory(out)
    steps = []
    seconds, _ = timed(qj.compute_relevant_users, output_dir=str(out / "relevant"), ss=ss, matching_path=p["matching"],
                       segments_path=p["segments"], temp_dir=scratch)
    db = connect()
    reference, _ = dataset_reference("ab relevant users", check, db, out / "relevant" / "relevant_users.parquet",
                                     references, relevant_reference, p["segments"])
    check.document("ab relevant users metadata",
                   json.loads((out / "relevant" / "relevant_users.dataset-metadata.json").read_text()),
                   dataset_metadata(db, references / "relevant_users.parquet"))
    steps.append(("ab v7 relevant users", seconds, reference))

    seconds, _ = timed(qj.overlap_basic, ss=ss, matching_path=p["matching"], audiences_path=p["audiences"],
                       output_dir=str(out / "overlap"), temp_dir=scratch, add_noise=False)
    reference, expected = dataset_reference(f"{family} overlap", check, db, out / "overlap" / "overlap.parquet",
                                            references, overlap_reference, p)
    rounded = {}
    for (audience_type,), (advertiser, overlap) in expected.items():
        rounded[audience_type] = {"advertiser_count": advertiser, "advertiser_count_noised": advertiser,
                                  "advertiser_count_noised_rounded": round_half_even(advertiser, 100),
                                  "overlap_count": overlap, "overlap_count_noised": overlap,
                                  "overlap_count_noised_rounded": round_half_even(overlap, 100)}
    check.document("ab overlap metadata", json.loads((out / "overlap" / "overlap.metadata.json").read_text()),
                   {"audiences": rounded})
    check.document("ab overlap dataset metadata",
                   json.loads((out / "overlap" / "overlap.dataset-metadata.json").read_text()),
                   dataset_metadata(db, references / "overlap.parquet"))
    steps.append(("ab v7 overlap", seconds, reference))

    # The default aggregation list groups by every column; the second list leaves the segments out,
    # so that a user's several segments must not count the user more than once in a group.
    for name, groupings, override in (("insights", AB_GROUPINGS, None),
                                      ("insights, no segments", AB_PARTIAL_GROUPINGS, AB_PARTIAL_GROUPINGS)):
        directory = out / name.replace(", ", "-").replace(" ", "-")
        seconds, _ = timed(qj.compute_data_insights, segments_path=p["segments"],
                           relevant_users_path=str(out / "relevant" / "relevant_users.parquet"),
                           overlap_path=str(out / "overlap" / "overlap.parquet"), matching_path=p["matching"], ss=ss,
                           demographics_path=p["demographics"], output_dir=str(directory), temp_dir=scratch,
                           add_noise=False, aggregations_override=override)
        reference, expected = reference_of(f"ab {name}", ab_reference, db, p, str(out / "overlap" / "overlap.parquet"),
                                           str(out / "relevant" / "relevant_users.parquet"), groupings)
        check.document(f"ab {name}", json.loads((directory / "segments.json").read_text()), expected)
        steps.append((f"ab v7 {name}", seconds, reference))
    return steps


def dataset_metadata(db, dataset: Path):
    """The metadata the RA-vazev steps write beside a dataset of text columns: its rows, and its
    size, which the step estimates from the average length of the first rows, so between the rows
    times the shortest and times the longest row."""
    columns = [row[0] for row in db.execute(f"DESCRIBE SELECT * FROM '{dataset}'").fetchall()]
    width = " + ".join(f"length({column})" for column in columns)
    rows, shortest, longest = db.execute(f"SELECT count(*), min({width}), max({width}) FROM '{dataset}'").fetchone()
    return {"file_size_bytes": Between(rows * (shortest or 0), rows * (longest or 0)), "file_type": "parquet",
            "num_rows": rows}


# The RA-vazev insights' second aggregation list, which leaves the segments out.
AB_PARTIAL_GROUPINGS = [["age"], ["age", "gender"]]


def grouping_sets(db, table, prefix, aggregates, groupings=AB_GROUPINGS):
    """{(grouping columns): {(prefix values, grouping values): (aggregates)}} of every grouping of
    `groupings` (with the prefix columns in front), in one query."""
    columns = [column for column in ("interest", "age", "gender") if any(column in key for key in groupings)]
    sets = ", ".join("(" + ", ".join([*prefix, *key]) + ")" for key in groupings)
    rows = db.execute(f"""SELECT {', '.join([*prefix, *columns])}, GROUPING({', '.join(columns)}) AS g, {aggregates}
                          FROM {table} GROUP BY GROUPING SETS ({sets})""").fetchall()
    # GROUPING(...) has a bit set for each column outside the set, the first column's highest.
    high = 1 << (len(columns) - 1)
    masks = {sum(high >> columns.index(c) for c in columns if c not in key): tuple(key) for key in groupings}
    result = {tuple(key): {} for key in groupings}
    width = len(prefix) + len(columns)
    for row in rows:
        key = masks[row[width]]
        values = (*row[:len(prefix)], *[row[len(prefix) + columns.index(c)] for c in key])
        result[key][values] = row[width + 1:]
    return result


def ab_reference(db, p, overlap, relevant, groupings):
    """The insights document under the aggregation list `groupings` (noise off): per audience
    type of the overlap's metadata (every type of the advertiser, in order) and grouping, the kept
    rows with affinity, shares and the rounded addressable size; the possible values of a column:
    every segment, and every age or gender of the demographics table (a null one as "N/A")."""
    db.execute(f"""CREATE OR REPLACE TEMP TABLE base AS
        WITH r AS (SELECT DISTINCT user_id FROM '{relevant}'),
             m AS (SELECT DISTINCT user_id, true AS matchable FROM '{p['matching']}')
        SELECT r.user_id, coalesce(s.segment, '{NA}') AS interest,
               CASE WHEN d.age IS NULL OR trim(d.age) = '' THEN '{NA}' ELSE d.age END AS age,
               CASE WHEN d.gender IS NULL OR trim(d.gender) = '' THEN '{NA}' ELSE d.gender END AS gender,
               coalesce(m.matchable, false) AS matchable
        FROM r LEFT JOIN '{p['segments']}' s USING (user_id) LEFT JOIN '{p['demographics']}' d USING (user_id)
        LEFT JOIN m USING (user_id)""")
    total, matchable_total = db.execute(
        "SELECT count(DISTINCT user_id), count(DISTINCT CASE WHEN matchable THEN user_id END) FROM base").fetchone()
    publisher = grouping_sets(db, "base", [], "count(DISTINCT user_id), "
                                              "count(DISTINCT CASE WHEN matchable THEN user_id END)", groupings)
    matched = f"(SELECT b.*, o.audience_type FROM base b JOIN '{overlap}' o USING (user_id))"
    audience_sets = grouping_sets(db, matched, ["audience_type"], "count(DISTINCT user_id)", groupings)
    metadata = dict(db.execute(f"SELECT audience_type, count(*) FROM (SELECT DISTINCT user_id, audience_type "
                               f"FROM '{overlap}') GROUP BY 1").fetchall())
    audience = dict(db.execute(f"SELECT audience_type, count(DISTINCT user_id) FROM {matched} GROUP BY 1").fetchall())
    types = sorted(row[0] for row in db.execute(f"SELECT DISTINCT audience_type FROM '{p['audiences']}' "
                                                "WHERE audience_type IS NOT NULL").fetchall())
    possible = {"interest": sorted(row[0] for row in db.execute(
        f"SELECT DISTINCT segment FROM '{p['segments']}' WHERE segment IS NOT NULL").fetchall())}
    for column in ("age", "gender"):
        possible[column] = sorted(row[0] for row in db.execute(
            f"SELECT DISTINCT coalesce({column}, '{NA}') FROM '{p['demographics']}'").fetchall())
    rows = {}
    for key in groupings:
        for audience_type in sorted(metadata):
            if round_half_even(metadata[audience_type], 100) == 0:
                continue
            for values, (addressable, matchable) in publisher[tuple(key)].items():
                (overlap_count,) = audience_sets[tuple(key)].get((audience_type, *values), (0,))
                share_matchable = matchable / matchable_total if matchable_total else None
                if not share_matchable:
                    continue
                share_overlap = overlap_count / audience[audience_type] if audience.get(audience_type) else 0.0
                if round_half_even(overlap_count, 50) == 0 or round_half_even(addressable, 100) == 0:
                    continue
                if "interest" in key and values[key.index("interest")] == NA:
                    continue
                rows[(audience_type, tuple(key), values)] = (share_overlap / share_matchable, share_overlap,
                                                             share_matchable, round_half_even(addressable, 100))
    return insights_document(types, groupings, possible, rows, AB_COLUMNS, total=round_half_even(total, 100))


# The result columns of the RA-vazev insights.
AB_COLUMNS = ["affinity_ratio", "share_in_overlap", "share_in_matchable_audience", "addressable_audience_size"]


# --- media insights version 5 -------------------------------------------------------------------

def run_mi(qj, ss, paths, out: Path, check: Check):
    family = "mi"
    p = {name: value["parquet"] for name, value in paths.items()}
    scratch = str(out / "scratch")
    references = reference_directory(out)
    steps = []
    db = connect()
    seconds, _ = timed(qj.compute_relevant_users, output_dir=str(out / "relevant"), ss=ss, segments_path=p["segments"],
                       embeddings_path=None, temp_dir=scratch)
    reference, _ = dataset_reference("mi relevant users", check, db, out / "relevant" / "relevant_users.parquet",
                                     references, relevant_reference, p["segments"])
    steps.append(("mi v5 relevant users", seconds, reference))

    seconds, _ = timed(qj.overlap_basic, ss=ss, matching_path=p["matching"], audiences_path=p["audiences"],
                       min_overlap_size_in_statistics=150, output_dir=str(out / "overlap"), temp_dir=scratch,
                       add_noise=False, hide_absolute_values_from_insights=False)
    reference, expected = dataset_reference(f"{family} overlap", check, db, out / "overlap" / "overlap.parquet",
                                            references, overlap_reference, p)
    statistics = [{"audience_type": audience_type, "advertiser_size": advertiser,
                   "overlap_size": min(overlap, advertiser) if overlap >= 150 else 0}
                  for (audience_type,), (advertiser, overlap) in sorted(expected.items(), key=lambda item:
                                                                        (item[0][0] is None, item[0][0] or ""))]
    check.document("mi overlap", json.loads((out / "overlap" / "overlap.json").read_text()),
                   {"overlap_statistics": statistics})
    check.document("mi overlap statistics dataset",
                   pq.read_table(out / "overlap" / "overlap_statistics.parquet").to_pylist(), statistics)
    steps.append(("mi v5 overlap", seconds, reference))

    seconds, _ = timed(qj.compute_data_insights, segments_path=p["segments"],
                       relevant_users_path=str(out / "relevant" / "relevant_users.parquet"),
                       overlap_path=str(out / "overlap" / "overlap.parquet"), matching_path=p["matching"],
                       audiences_path=p["audiences"], min_postmatch_postround_segment_size=50,
                       min_overlap_size_in_statistics=150, ss=ss, demographics_path=p["demographics"],
                       output_dir=str(out / "insights"), temp_dir=scratch, add_noise=False)
    reference, tables = reference_of("mi insights", mi_reference, db, p, str(out / "overlap" / "overlap.parquet"),
                              str(out / "relevant" / "relevant_users.parquet"))
    check.document("mi insights", json.loads((out / "insights" / "segments.json").read_text()), tables)
    steps.append(("mi v5 insights", seconds, reference))
    return steps


def mi_reference(db, p, overlap, relevant):
    """The insights document (noise off): the publisher total, and per audience type of the
    advertiser (in order, a null type last) and grouping the kept rows with (affinity, share in
    overlap, share in addressable audience, addressable size, overlap count); the possible values
    of a column: its values among the publisher's users (the segments without "N/A")."""
    db.execute(f"""CREATE OR REPLACE TEMP TABLE base AS
        SELECT r.user_id, coalesce(s.segment, '{NA}') AS interest, coalesce(d.age, '{NA}') AS age,
               coalesce(d.gender, '{NA}') AS gender
        FROM (SELECT DISTINCT user_id FROM '{relevant}') r
        LEFT JOIN '{p['segments']}' s USING (user_id) LEFT JOIN '{p['demographics']}' d USING (user_id)""")
    matched = f"(SELECT b.*, o.audience_type FROM base b JOIN (SELECT DISTINCT user_id, audience_type FROM '{overlap}') o USING (user_id))"
    total = db.execute("SELECT count(DISTINCT user_id) FROM base").fetchone()[0]
    audience = dict(db.execute(f"SELECT audience_type, count(DISTINCT user_id) FROM {matched} GROUP BY 1").fetchall())
    types = sorted((row[0] for row in db.execute(f"SELECT DISTINCT audience_type FROM '{p['audiences']}'").fetchall()),
                   key=lambda value: (value is None, value or ""))
    publisher = grouping_sets(db, "base", [], "count(DISTINCT user_id)")
    audience_sets = grouping_sets(db, matched, ["audience_type"], "count(DISTINCT user_id)")
    possible = {column: sorted(values[0] for values in publisher[(column,)] if column != "interest" or values[0] != NA)
                for column in ("interest", "age", "gender")}
    rows = {}
    for key in AB_GROUPINGS:
        for audience_type in types:
            if audience.get(audience_type, 0) < 150 or not total:
                continue
            for values, (addressable,) in publisher[tuple(key)].items():
                (count,) = audience_sets[tuple(key)].get((audience_type, *values), (None,))
                if count is None or count < 50 or addressable == 0:
                    continue
                if "interest" in key and values[key.index("interest")] == NA:
                    continue
                rows[(audience_type, tuple(key), values)] = (*shares(count, audience[audience_type], addressable,
                                                                     total), addressable, count)
    return insights_document(types, AB_GROUPINGS, possible, rows, INSIGHT_COLUMNS, total=total)


def shares(overlap, matched, addressable, total):
    """(affinity, share in overlap, share in addressable audience) of a row of the insights."""
    share_overlap, share_addressable = overlap / matched, addressable / total
    return share_overlap / share_addressable, share_overlap, share_addressable


# --- lookalike compute version 3 (SQLite) -------------------------------------------------------

# The tables that each ingestion writes, with their columns; "rowid" stands for a map's codes,
# which the reference keeps in the column "code".
LM_TABLES = {
    "audiences": {"matching_ids": ("rowid", "matching_id"), "audience_type_map": ("rowid", "audience_type"),
                  "advertiser": ("matching_id", "audience_type")},
    "matching": {"matching_ids": ("rowid", "matching_id"), "publisher": ("user_id", "matching_id")},
    "segments": {"segment_map": ("rowid", "segment"), "segments": ("user_id", "segment")},
    "demographics": {"age_map": ("rowid", "age"), "gender_map": ("rowid", "gender"),
                     "demographics": ("user_id", "age", "gender")},
}
LM_RELEVANT = {"relevant_publisher_user_ids": ("user_id",)}


def run_lm(qj, paths, out: Path, check: Check):
    c = {name: value["csv"] for name, value in paths.items()}
    references = reference_directory(out)
    steps = []
    db = connect()
    ingested = {}
    for name, call in (
            ("audiences", lambda d: qj.ingest_audiences(output_dir=d, csv_path=c["audiences"])),
            ("matching", lambda d: qj.ingest_matching(output_dir=d, audiences_db_path=ingested["audiences"],
                                                      matching_csv_path=c["matching"])),
            ("segments", lambda d: qj.ingest_segments(output_dir=d, csv_path=c["segments"])),
            ("demographics", lambda d: qj.ingest_demographics(output_dir=d, csv_path=c["demographics"]))):
        directory = out / f"ingest_{name}"
        directory.mkdir(parents=True, exist_ok=True)
        seconds, _ = timed(call, str(directory))
        ingested[name] = str(directory / f"{name}.db")
        reference, report = reference_of(f"lm ingest {name}", lm_ingest_reference, name, c[name], references)
        same_database(check, db, f"lm ingest {name}", ingested[name], references / f"{name}.duckdb",
                      LM_TABLES[name], references)
        if report is not None:
            check.equal(f"lm ingest {name} report", json.loads((directory / "report.json").read_text()), report)
        steps.append((f"lm v3 ingest {name}", seconds, reference))

    relevant_dir = out / "relevant"
    relevant_dir.mkdir(parents=True, exist_ok=True)
    seconds, _ = timed(qj.compute_relevant_users, db_path=str(relevant_dir / "relevant_users.db"),
                       output_dir=str(relevant_dir), segments_path=ingested["segments"])
    reference, users = reference_of("lm relevant users", lm_relevant_reference, references)
    same_database(check, db, "lm relevant users", relevant_dir / "relevant_users.db",
                  references / "relevant_users.duckdb", LM_RELEVANT, references)
    steps.append(("lm v3 relevant users", seconds, reference))

    insights_dir = out / "insights"
    insights_dir.mkdir(parents=True, exist_ok=True)
    db_path = str(insights_dir / "db.db")

    def insights():
        qj.prepare_advertiser_data(db_path=db_path, output_dir=str(insights_dir), audiences_path=ingested["audiences"])
        qj.compute_data_insights(db_path=db_path, output_dir=str(insights_dir), matching_path=ingested["matching"],
                                 segments_path=ingested["segments"],
                                 relevant_users_path=str(relevant_dir / "relevant_users.db"),
                                 demographics_path=ingested["demographics"], round_floats_to=3,
                                 min_postmatch_postround_segment_size=100, min_overlap_size_in_statistics=150,
                                 drop_na_segments=True, store_results_as_csv=False, add_noise=False)
        os.remove(db_path)

    seconds, _ = timed(insights)
    reference, tables = reference_of("lm insights", lm_reference, db, references)
    check.document("lm overlap", json.loads((insights_dir / "overlap.json").read_text()),
                   {"overlap_statistics": tables["overlap"], "total_publisher": users})
    check.document("lm insights", json.loads((insights_dir / "segments.json").read_text()), tables["document"])
    steps.append(("lm v3 insights", seconds, reference))
    for directory in out.iterdir():
        for stale in directory.glob("*.db"):
            stale.unlink()
    return steps


def uploaded_csv(path, columns):
    """A query of the rows of a headerless CSV upload, every field read as text as the sqlite3
    program imports it (an empty field is an empty text, never a null)."""
    types = ", ".join(f"'{column}': 'VARCHAR'" for column in columns)
    fields = ", ".join(f"coalesce({column}, '') AS {column}" for column in columns)
    return f"(SELECT {fields} FROM read_csv('{path}', header=false, auto_detect=false, columns={{{types}}}))"


def create_map(db, table, column, source, index, first_code=1, condition="true"):
    """A map of the distinct values of a column of `source` (where `condition` holds): the
    values in order, coded from `first_code` on, keyed by their code and indexed by value. Added
    to the map `table` where there is one."""
    db.execute(f"CREATE TABLE IF NOT EXISTS {table} (code BIGINT PRIMARY KEY, {column} VARCHAR)")
    db.execute(f"""INSERT INTO {table} SELECT {first_code - 1} + row_number() OVER (ORDER BY {column}), {column}
                   FROM (SELECT DISTINCT {column} FROM {source} WHERE {condition})""")
    db.execute(f"CREATE INDEX {index} ON {table} ({column})")


def lm_ingest_audiences(db, csv_path, references):
    db.execute("CREATE TEMP TABLE advertiser_raw AS SELECT * FROM "
               f"{uploaded_csv(csv_path, ['matching_id', 'audience_type'])}")
    create_map(db, "matching_ids", "matching_id", "advertiser_raw", "matching_ids_matching_id_index")
    create_map(db, "audience_type_map", "audience_type", "advertiser_raw", "audience_type_map_index")
    db.execute("""CREATE TEMP TABLE advertiser_encoded AS
        SELECT m.code AS matching_id, a.code AS audience_type
        FROM advertiser_raw r JOIN matching_ids m USING (matching_id) JOIN audience_type_map a USING (audience_type)""")
    db.execute("CREATE TABLE advertiser AS SELECT DISTINCT matching_id, audience_type FROM advertiser_encoded")
    db.execute("CREATE INDEX advertiser_matching_id_index ON advertiser (matching_id)")
    db.execute("CREATE INDEX advertiser_audience_type_index ON advertiser (audience_type)")
    (encoded,), (ingested,) = (db.execute(f"SELECT count(*) FROM {table}").fetchone()
                               for table in ("advertiser_encoded", "advertiser"))
    return {"audiences": {"num_ingested_rows": ingested, "num_deduplicated_rows": encoded - ingested}}


def lm_ingest_matching(db, csv_path, references):
    db.execute(f"CREATE TEMP TABLE publisher_raw AS SELECT * FROM {uploaded_csv(csv_path, ['user_id', 'matching_id'])}")
    # The advertiser's codes, then the publisher's own ids after them.
    db.execute(f"ATTACH '{references / 'audiences.duckdb'}' AS audiences (READ_ONLY)")
    db.execute("CREATE TABLE matching_ids (code BIGINT PRIMARY KEY, matching_id VARCHAR)")
    db.execute("INSERT INTO matching_ids SELECT code, matching_id FROM audiences.matching_ids")
    (last,) = db.execute("SELECT coalesce(max(code), 0) FROM matching_ids").fetchone()
    create_map(db, "matching_ids", "matching_id", "publisher_raw", "matching_ids_matching_id_index", last + 1,
               "matching_id NOT IN (SELECT matching_id FROM audiences.matching_ids)")
    db.execute("DETACH audiences")
    db.execute("""CREATE TABLE publisher AS SELECT r.user_id, m.code AS matching_id
                  FROM publisher_raw r JOIN matching_ids m USING (matching_id)""")
    db.execute("CREATE INDEX publisher_user_id_index ON publisher (user_id)")
    db.execute("CREATE INDEX publisher_matching_id_index ON publisher (matching_id)")


def lm_ingest_segments(db, csv_path, references):
    db.execute(f"CREATE TEMP TABLE segments_raw AS SELECT * FROM {uploaded_csv(csv_path, ['user_id', 'segment'])}")
    create_map(db, "segment_map", "segment", "segments_raw", "segment_map_index")
    db.execute("""CREATE TABLE segments AS SELECT r.user_id, m.code AS segment
                  FROM segments_raw r JOIN segment_map m USING (segment)""")
    db.execute(f"INSERT INTO segment_map VALUES (-1, '{NA}')")
    db.execute("CREATE INDEX segments_user_id_index ON segments (user_id)")


def lm_ingest_demographics(db, csv_path, references):
    db.execute("CREATE TEMP TABLE demographics_raw AS SELECT * FROM "
               f"{uploaded_csv(csv_path, ['user_id', 'age', 'gender'])}")
    for column in ("age", "gender"):
        # The marker of a missing value has the code -1, the values 0, 1, 2, ...
        db.execute(f"CREATE TABLE {column}_map (code BIGINT PRIMARY KEY, {column} VARCHAR)")
        db.execute(f"INSERT INTO {column}_map VALUES (-1, '{NA}')")
        create_map(db, f"{column}_map", column, "demographics_raw", f"{column}_map_index", 0, f"{column} != ''")
    db.execute("""CREATE TABLE demographics AS
        SELECT r.user_id, coalesce(a.code, -1) AS age, coalesce(g.code, -1) AS gender FROM demographics_raw r
        LEFT JOIN age_map a ON a.age = r.age AND a.code >= 0
        LEFT JOIN gender_map g ON g.gender = r.gender AND g.code >= 0""")
    db.execute("CREATE INDEX demographics_user_id_index ON demographics (user_id)")


LM_INGEST = {"audiences": lm_ingest_audiences, "matching": lm_ingest_matching, "segments": lm_ingest_segments,
             "demographics": lm_ingest_demographics}


def file_database(path: Path):
    """A new DuckDB database at `path` (an earlier one deleted), on 2 threads."""
    path.unlink(missing_ok=True)
    return duckdb.connect(str(path), config={"threads": 2})


def lm_ingest_reference(name, csv_path, references: Path):
    """The ingestion of the upload `name` as the step does it, into the DuckDB database
    `<name>.duckdb` below `references`: the same tables and keys (see LM_TABLES; an index for each
    of the step's indexes, a primary key for the codes of a map). The raw rows stay in memory. The
    counts of the step's report, where it writes one (None otherwise)."""
    db = file_database(references / f"{name}.duckdb")
    try:
        return LM_INGEST[name](db, csv_path, references)
    finally:
        db.close()


def lm_relevant_reference(references: Path):
    """The relevant users as the step finds them, the distinct users of the reference's segments
    database, written to `relevant_users.duckdb`; their number."""
    db = file_database(references / "relevant_users.duckdb")
    try:
        db.execute(f"ATTACH '{references / 'segments.duckdb'}' AS segments (READ_ONLY)")
        db.execute("CREATE TABLE relevant_publisher_user_ids AS SELECT DISTINCT user_id FROM segments.segments")
        db.execute("DETACH segments")
        return db.execute("SELECT count(*) FROM relevant_publisher_user_ids").fetchone()[0]
    finally:
        db.close()


def same_database(check, db, what, written, reference: Path, tables, scratch: Path):
    """Checks that the SQLite database a step wrote holds what its reference (a DuckDB database)
    holds: the tables of `tables` and no other, the same indexes (name, table, columns), and in
    every table the same rows, as many times each (a map's codes, its rowids, with them)."""
    step = sqlite3.connect(written)
    try:
        names = sorted(row[0] for row in step.execute("SELECT name FROM sqlite_master WHERE type = 'table'"))
        indexes = sorted((index, table, tuple(column[2] for column in step.execute(f"PRAGMA index_info({index})")))
                         for index, table in step.execute("SELECT name, tbl_name FROM sqlite_master "
                                                          "WHERE type = 'index'").fetchall())
    finally:
        step.close()
    check.equal(f"{what} tables", names, sorted(tables))
    db.execute(f"ATTACH '{reference}' AS reference (READ_ONLY)")
    try:
        expected = sorted((index, table, tuple(expressions.strip("[]").split(", "))) for index, table, expressions
                          in db.execute("SELECT index_name, table_name, expressions FROM duckdb_indexes() "
                                        "WHERE database_name = 'reference'").fetchall())
        check.equal(f"{what} indexes", indexes, expected)
        export = scratch / "exported.csv"
        for table, columns in tables.items():
            if table not in names:
                continue
            with open(export, "w") as target:
                subprocess.run(["sqlite3", "-csv", str(written), f"SELECT {', '.join(columns)} FROM {table}"],
                               stdout=target, check=True)
            fields = [f"column{i}" for i in range(len(columns))]
            types = ", ".join(f"'{field}': 'VARCHAR'" for field in fields)
            # The program writes a null as an empty field and an empty text as "".
            ours = (f"SELECT * FROM read_csv('{export}', header=false, auto_detect=false, allow_quoted_nulls=false, "
                    f"columns={{{types}}})")
            theirs = ("SELECT " + ", ".join(f"CAST({'code' if column == 'rowid' else column} AS VARCHAR)"
                                            for column in columns) + f" FROM reference.{table}")
            differing = db.execute(f"SELECT count(*) FROM (({ours} EXCEPT ALL {theirs}) UNION ALL "
                                   f"({theirs} EXCEPT ALL {ours}))").fetchone()[0]
            check.equal(f"{what} {table}: rows that differ from the reference's", differing, 0)
        export.unlink(missing_ok=True)
    finally:
        db.execute("DETACH reference")


def lm_reference(db, references: Path):
    """The insights as the step computes them, from the reference's databases of the uploads and
    the relevant users (noise off): {"overlap": the overlap statistics, "document": the insights
    document}, grouped by the codes, named by the maps; audience types in the order of their texts,
    the possible values of a column the texts of its map."""
    files = ("audiences", "matching", "segments", "demographics", "relevant_users")
    for name in files:
        db.execute(f"ATTACH '{references / name}.duckdb' AS {name} (READ_ONLY)")
    try:
        db.execute("""CREATE OR REPLACE TEMP TABLE base AS
            SELECT r.user_id, p.matching_id, coalesce(s.segment, -1) AS interest, coalesce(d.age, -1) AS age,
                   coalesce(d.gender, -1) AS gender
            FROM relevant_users.relevant_publisher_user_ids r LEFT JOIN matching.publisher p USING (user_id)
            LEFT JOIN segments.segments s USING (user_id) LEFT JOIN demographics.demographics d USING (user_id)""")
        matched = "(SELECT b.*, a.audience_type FROM base b JOIN audiences.advertiser a USING (matching_id))"
        (total,) = db.execute("SELECT count(*) FROM relevant_users.relevant_publisher_user_ids").fetchone()
        audience = dict(db.execute(f"SELECT audience_type, count(DISTINCT matching_id) FROM {matched} "
                                   "GROUP BY 1").fetchall())
        advertiser = dict(db.execute("SELECT audience_type, count(*) FROM audiences.advertiser GROUP BY 1").fetchall())
        publisher = grouping_sets(db, "base", [], "count(DISTINCT user_id)")
        audience_sets = grouping_sets(db, matched, ["audience_type"], "count(DISTINCT matching_id)")
        names = {column: dict(db.execute(f"SELECT code, {value} FROM {database}.{table}").fetchall())
                 for column, database, table, value in (
                     ("audience_type", "audiences", "audience_type_map", "audience_type"),
                     ("interest", "segments", "segment_map", "segment"),
                     ("age", "demographics", "age_map", "age"), ("gender", "demographics", "gender_map", "gender"))}
    finally:
        for name in files:
            db.execute(f"DETACH {name}")
    types = sorted(advertiser, key=lambda code: names["audience_type"][code])
    overlap = [{"audience_type": names["audience_type"][code], "advertiser_size": advertiser[code],
                "overlap_size": min(audience.get(code, 0), advertiser[code]) if audience.get(code, 0) >= 150 else 0}
               for code in types]
    rows = {}
    for key in AB_GROUPINGS:
        for audience_type in advertiser:
            if audience.get(audience_type, 0) < 150:
                continue
            for values, (addressable,) in publisher[tuple(key)].items():
                (count,) = audience_sets[tuple(key)].get((audience_type, *values), (0,))
                texts = tuple(names[column][code] for column, code in zip(key, values))
                if count < 100 or ("interest" in key and texts[key.index("interest")] == NA):
                    continue
                rows[(names["audience_type"][audience_type], tuple(key), texts)] = (
                    *shares(count, audience[audience_type], addressable, total), addressable, count)
    # The rows of a grouping are ordered by the texts of the segment, age and gender, in that order.
    order = lambda key, values: [values[key.index(column)] for column in ("interest", "age", "gender") if column in key]
    possible = {column: sorted(set(names[column].values())) for column in ("interest", "age", "gender")}
    document = insights_document([names["audience_type"][code] for code in types], AB_GROUPINGS, possible, rows,
                                 INSIGHT_COLUMNS, order)
    return {"overlap": overlap, "document": document}


# --- data lab version 15 statistics ---------------------------------------------------------------

def run_dl(qj, ss, paths, out: Path, check: Check):
    p = {name: value["parquet"] for name, value in paths.items()}
    out.mkdir(parents=True, exist_ok=True)
    config_path = out / "datalab_config.json"
    config_path.write_text(json.dumps({"dataset_users": {"path": p["matching"]},
                                       "dataset_segments": {"path": p["segments"]},
                                       "dataset_demographics": {"path": p["demographics"]}}))
    config = qj.data_lab.Config.load(str(config_path))
    seconds, document = timed(qj.data_lab.compute_statistics, str(out), ss, config)
    (out / "statistics.json").write_text(json.dumps(document, sort_keys=True))
    reference, expected = reference_of("dl statistics", dl_reference, connect(), p)
    check.document("dl statistics", document, expected)
    return [("dl v15 statistics", seconds, reference)]


def dl_reference(db, p):
    """The statistics document: per dataset its rows, distinct users (a null id is none) and
    distinct values (a missing one, null or blank, not counted), its users that the matching table
    has, and the users per value of each listed column, ordered by users (most first), then by the
    value, the missing value (null) last."""
    blank = "CASE WHEN trim({0}) != '' THEN {0} END"
    matched = f"count(DISTINCT user_id) FILTER (WHERE user_id IN (SELECT user_id FROM '{p['matching']}'))"
    users = db.execute(f"SELECT count(*), count(DISTINCT user_id), count(DISTINCT matching_id) "
                       f"FROM '{p['matching']}'").fetchone()
    segments = db.execute(f"SELECT count(*), count(DISTINCT user_id), count(DISTINCT {blank.format('segment')}), "
                          f"{matched} FROM '{p['segments']}'").fetchone()
    demographics = db.execute(f"SELECT count(*), count(DISTINCT user_id), {matched} "
                              f"FROM '{p['demographics']}'").fetchone()

    def per(table, column):
        counts = db.execute(f"SELECT {blank.format(column)}, count(DISTINCT user_id) FROM '{table}' "
                            "GROUP BY 1").fetchall()
        return [{"value": value, "num_users": users}
                for value, users in sorted(counts, key=lambda item: (-item[1], item[0] is None, item[0] or ""))]

    return {"users": dict(zip(("num_rows", "num_users", "num_matching_ids"), users)),
            "segments": {**dict(zip(("num_rows", "num_users", "num_segments", "num_users_matched"), segments)),
                         "users_per_segment": per(p["segments"], "segment")},
            "demographics": {**dict(zip(("num_rows", "num_users", "num_users_matched"), demographics)),
                             "users_per_age": per(p["demographics"], "age"),
                             "users_per_gender": per(p["demographics"], "gender")},
            "embeddings": None}


# --- validation generation 15 ---------------------------------------------------------------------

def _column(name, allow_null=False):
    return {"name": name, "formatType": "STRING", "allowNull": allow_null}


# The validation settings of the four uploads: columns and unique keys as the rooms declare them.
VL_CONFIGS = {
    "matching": ([_column("user_id"), _column("matching_id")], [[0, 1]]),
    "segments": ([_column("user_id"), _column("segment")], [[0, 1]]),
    "demographics": ([_column("user_id"), _column("age", True), _column("gender", True)], [[0]]),
    "audiences": ([_column("matching_id"), _column("audience_type")], [[0, 1]]),
}


def enclave_script(source: Path, root: Path) -> str:
    """A script of the enclave with its fixed directories moved below `root`."""
    text = source.read_text()
    for directory in ("/input", "/output", "/scratch"):
        text = text.replace(f'"{directory}', f'"{root}{directory}')
    return text


def run_vl(sources: Path, paths, out: Path, check: Check):
    """Generation 15's validation node and its gate on every upload, the dataset written as
    Parquet, as the newest rooms ask, around the tests' stand-in for the maker's checking package
    (so no step of the enclave's own work); checked against DuckDB: outcome, number of invalid
    rows (null in a non-null column, or a repeated unique key after its first row) and rows
    written."""
    scripts = sources / "resources" / "scripts" / "validation"
    standin = REPO / "tests" / "enclave" / "fixtures" / "qj_validation" / "__init__.py"
    db = connect()
    steps = []
    for name, (columns, unique_keys) in VL_CONFIGS.items():
        root = out / name
        for directory in ("input", "output", "scratch"):
            (root / directory).mkdir(parents=True, exist_ok=True)
        os.symlink(paths[name]["csv"], root / "input" / "input_data")
        config = {"version": "v0", "config": {"columns": columns,
                                              "table": {"uniqueness": {"uniqueKeys": [{"columns": key}
                                                                                      for key in unique_keys]}}}}
        (root / "input" / "validation_config").write_text(json.dumps(config))
        (root / "input" / "args.json").write_text(
            '{"should_write_parquet":true,"force_spark_validation":false,"should_drop_invalid_rows":false}')
        # The stand-in, like the runner, writes below the enclave's fixed directories.
        site = root / "input" / "site"
        (site / "qj_validation").mkdir(parents=True)
        (site / "qj_validation" / "__init__.py").write_text(enclave_script(standin, root))
        environment = {**os.environ, "PYTHONPATH": os.pathsep.join([str(site), os.environ.get("PYTHONPATH", "")])}
        runner = root / "input" / "run_validation.py"
        runner.write_text(enclave_script(scripts / "v8" / "run_validation.py", root))
        gate = root / "input" / "check_validation.py"
        gate.write_text(enclave_script(scripts / "check_validation.py", root).replace(
            f'"{root}/input/validation/', f'"{root}/output/'))

        def validate():
            ran = subprocess.run([sys.executable, str(runner)], env=environment, capture_output=True, text=True)
            if ran.returncode:
                raise RuntimeError(f"validation of {name} failed:\n{ran.stderr}")
            return subprocess.run([sys.executable, str(gate)], capture_output=True, text=True)

        seconds, gated = timed(validate)
        reference, expected = reference_of(f"vl {name}", vl_reference, db, paths[name]["csv"], columns, unique_keys)
        report = json.loads((root / "output" / "validation-report.json").read_text())["report"]
        written = pq.read_metadata(root / "output" / "dataset.parquet").num_rows
        check.equal(f"vl {name}", {"outcome": report["outcome"], "invalid rows": report["numInvalidRowsTotal"],
                                   "rows written": written, "gate passes": gated.returncode == 0}, expected)
        # Kept: the report and the types file (the dataset is large; the inputs, the scripts and the
        # stand-in's record of its call name this run's directories).
        (root / "output" / "dataset.parquet").unlink()
        (root / "output" / "qj_validation_call.json").unlink()
        shutil.rmtree(root / "input")
        steps.append((f"vl 15 {name} (stand-in)", seconds, reference))
    return steps


def vl_reference(db, csv_path, columns, unique_keys):
    names = [f"column{i}" for i in range(len(columns))]
    # The validation reads every field as text; an empty field is a null.
    blank = " OR ".join(f"coalesce({names[i]}, '') = ''" for i, column in enumerate(columns)
                        if not column["allowNull"]) or "false"
    repeated = " OR ".join(f"row_number() OVER (PARTITION BY {', '.join(names[i] for i in key)} ORDER BY n) > 1"
                           for key in unique_keys) or "false"
    rows, invalid = db.execute(f"""SELECT count(*), count(*) FILTER (WHERE bad) FROM (
        SELECT ({blank}) OR ({repeated}) AS bad FROM (
            SELECT *, row_number() OVER () AS n FROM read_csv('{csv_path}', header=false, all_varchar=true,
                                                               columns={{{', '.join(f"'{c}': 'VARCHAR'" for c in names)}}})))
        """).fetchone()
    return {"outcome": "FAILED" if invalid else "PASSED", "invalid rows": invalid, "rows written": rows,
            "gate passes": not invalid}


# --- main ---------------------------------------------------------------------------------------

ROOTS = {"ab": ["spark/common", "spark/profiles/ab_v7"], "mi": ["spark/common"],
         "lm": ["sqlite/common", "sqlite/profiles/lm_compute_v3"],
         "dl": ["spark/common", "spark/profiles/ab_v7", "spark/profiles/dl_v15"], "vl": []}
RUNS = {"ab": lambda qj, ss, paths, out, check: run_ab(qj, ss, paths, out, check),
        "mi": lambda qj, ss, paths, out, check: run_mi(qj, ss, paths, out, check),
        "lm": lambda qj, ss, paths, out, check: on_two_cpus(run_lm, qj, paths, out, check),
        "dl": lambda qj, ss, paths, out, check: run_dl(qj, ss, paths, out, check),
        "vl": lambda sources, ss, paths, out, check: run_vl(sources, paths, out, check)}


def run_family(family, root, ss, paths, out: Path, scratch: Path, check):
    """The timed steps of `family` run with the sources of the checkout `root`, on the data of
    `paths`, writing into `out` emptied first."""
    # The validation runs scripts of the source, no package.
    qj = import_package(Path(root), ROOTS[family], scratch) if ROOTS[family] else Path(root)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    return RUNS[family](qj, ss, paths, out, check)


def spark_session(scratch: Path):
    from pyspark.sql import SparkSession

    return (SparkSession.builder.master("local[2]").appName("enclave-bench")
            .config("spark.driver.memory", "3g").config("spark.sql.shuffle.partitions", "8")
            .config("spark.ui.enabled", "false").config("spark.ui.showConsoleProgress", "false").config("spark.local.dir", str(scratch / "spark"))
            .config("spark.driver.bindAddress", "127.0.0.1").config("spark.driver.host", "127.0.0.1")
            .getOrCreate())


# Users of the data of the job that the fixed cost of a fresh JVM is measured with.
FRESH_JVM_USERS = 20000


def fresh_jvm(segments: str, scratch: Path):
    """Run in a process of its own (--fresh-jvm): prints, as one line of JSON, the seconds of
    starting the Spark session as the bench starts its own (importing PySpark, starting the JVM),
    of a first job (reading the Parquet table `segments`, counting the distinct users per segment
    and writing them as Parquet), and of the same job again."""
    assert "pyspark" not in sys.modules, "PySpark is imported inside the session start"
    started = time.perf_counter()
    ss = spark_session(scratch)
    session = time.perf_counter() - started
    ss.sparkContext.setLogLevel("ERROR")
    from pyspark.sql import functions as F

    def job(number):
        (ss.read.parquet(segments).groupBy("segment").agg(F.countDistinct("user_id").alias("users"))
         .write.mode("overwrite").parquet(str(scratch / f"job-{number}")))

    first, _ = timed(job, 1)
    again, _ = timed(job, 2)
    ss.stop()
    print(json.dumps({"session start": session, "first job": first, "same job again": again}))


def fixed_cost(work: Path) -> dict[str, float]:
    """fresh_jvm's seconds, measured in a new process."""
    paths = synthetic.write(work / f"data-{FRESH_JVM_USERS}", FRESH_JVM_USERS)
    ran = subprocess.run([sys.executable, __file__, "--work", str(work), "--fresh-jvm", paths["segments"]["parquet"]],
                         capture_output=True, text=True)
    if ran.returncode:
        raise RuntimeError(f"the run in a fresh JVM failed:\n{ran.stderr}")
    return json.loads(ran.stdout.splitlines()[-1])


# The table's sections: a title and the families whose rows it shows.
SECTIONS = [
    ("steps of the enclave packages", ["ab", "mi", "lm", "dl"]),
    ("not a step: generation 15's validation runner and gate around the tests' stand-in for the maker's "
     "checking package", ["vl"]),
]


def print_table(table, labels, first, last, fixed, first_runs, warm_up):
    """The table of every step (and of the stand-in's runs) by users, then the fixed cost of a
    fresh JVM and each Spark step's first-run cost in the warm JVM ({step: [seconds of the first
    run, of the second]} on data of `warm_up` users)."""
    width = max([len(name) for name in table] + [len(name + ", first run") for name in first_runs] + [32])
    print("\n" + f"{'step':<{width}} {'users':>9} {'reference':>9}" + "".join(
        f" {label + ' s':>10} {'ratio':>6} {'growth':>6}" for label in labels))
    for title, families in SECTIONS:
        names = [name for name, runs in table.items() if runs["family"] in families]
        if names:
            print(f"-- {title}")
        for name in names:
            runs = table[name]
            for users, times in runs["by users"].items():
                line = f"{name:<{width}} {users:>9} {times['reference']:9.2f}"
                for label in labels:
                    growth = (f"{times[label] / runs['by users'][first][label]:6.2f}"
                              if users == last != first else "")
                    line += f" {times[label]:10.2f} {times[label] / times['reference']:6.1f} {growth:>6}"
                print(line)
    if fixed is not None:
        print("-- not in the rows above: the fixed cost of a fresh JVM, which the enclave pays for each Spark step "
              "(measured once, in a new process)")
        first_job = fixed["first job"] - fixed["same job again"]
        for name, seconds in (("spark session start", fixed["session start"]),
                              ("spark first job, beyond its rerun", first_job),
                              ("fixed cost per Spark step", fixed["session start"] + first_job)):
            print(f"{name:<{width}} {'':>9} {'':>9} {seconds:10.2f}")
        print(f"(the first job took {fixed['first job']:.2f} s, the same job again {fixed['same job again']:.2f} s)")
    if first_runs:
        print(f"-- not in the rows above either: each Spark step's first run beyond its second, in the JVM that the "
              f"steps before it warmed, on data of {warm_up} users (the untimed warm-up)")
        for name, (once, again) in first_runs.items():
            print(f"{name + ', first run':<{width}} {warm_up:>9} {'':>9} {once - again:10.2f}   "
                  f"({once:.2f} s, again {again:.2f} s)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--users", type=int, nargs="+", default=[100000])
    parser.add_argument("--work", type=Path, default=Path(tempfile.gettempdir()) / "enclave-bench")
    parser.add_argument("--families", nargs="+", default=["ab", "mi", "lm", "dl", "vl"], choices=sorted(ROOTS))
    parser.add_argument("--sources", nargs="+", default=[f"this={REPO}"],
                        help="label=checkout root, one run of every step per source (default: this checkout)")
    parser.add_argument("--digests", type=Path, help="writes the output digests of the last source")
    parser.add_argument("--compare", type=Path, help="digests of an earlier run to compare with")
    parser.add_argument("--warm-up", type=int, default=20000, metavar="USERS",
                        help="users of the untimed first run of the Spark steps (0: none, see above)")
    parser.add_argument("--fresh-jvm", metavar="PARQUET", help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    sources = dict(text.split("=", 1) if "=" in text else (text, text) for text in arguments.sources)

    os.environ["RESULT_HASH_HASH"] = SEED_HEX
    work = arguments.work
    scratch = work / "scratch"
    scratch.mkdir(parents=True, exist_ok=True)
    if arguments.fresh_jvm:
        return fresh_jvm(arguments.fresh_jvm, scratch / "fresh-jvm")
    # The platform's utility package: the tests' stand-in, written to its contract.
    site = scratch / "site"
    install_kelvarion_util(site)
    sys.path.append(str(site))
    # The data lab's API module, which its statistics import.
    shutil.copytree(REPO / "resources" / "packages" / "data_lab_api", site / "qj_media_dcr_api", dirs_exist_ok=True)
    spark_families = [family for family in arguments.families if family in ("ab", "mi", "dl")]
    # Measured before this process starts its own JVM, so that the two do not share the CPUs.
    fixed = fixed_cost(work) if spark_families else None
    if fixed is not None:
        print("fresh JVM: " + ", ".join(f"{key} {seconds:.2f} s" for key, seconds in fixed.items()), flush=True)
    ss = spark_session(scratch) if spark_families else None
    if ss is not None:
        ss.sparkContext.setLogLevel("ERROR")
    first_runs = {}
    if ss is not None and arguments.warm_up:
        # The JVM's first jobs of a kind run interpreted code on cold caches: every Spark step is
        # run on small data, twice, before the timed runs, so that the table shows what grows with
        # the data; the two runs show each step's own first-run cost.
        warm_paths = synthetic.write(work / f"data-{arguments.warm_up}", arguments.warm_up)
        for run in range(2):
            for family in spark_families:
                for name, seconds, _ in run_family(family, next(iter(sources.values())), ss, warm_paths,
                                                   work / "warm-up" / family, scratch, Check()):
                    first_runs.setdefault(name, []).append(seconds)
    table, failures = {}, []
    digests = {label: {} for label in sources}
    for users in arguments.users:
        paths = synthetic.write(work / f"data-{users}", users)
        REFERENCES.clear()
        for family in arguments.families:
            for label, root in sources.items():
                deterministic_ids()
                out = work / f"out-{users}" / label / family
                check = Check()
                steps = run_family(family, root, ss, paths, out, scratch, check)
                failures += [f"{label}, {users} users: {failure}" for failure in check.failures]
                for name, seconds, reference in steps:
                    runs = table.setdefault(name, {"family": family, "by users": {}})["by users"]
                    runs.setdefault(users, {"reference": reference})[label] = seconds
                    print(f"{users:>9} {label:<8} {name:<32} {seconds:9.2f} s  reference {reference:7.2f} s",
                          flush=True)
                for name, value in digest_outputs(out).items():
                    digests[label][f"{users}/{family}/{name}"] = value
    labels = list(sources)
    print_table(table, labels, arguments.users[0], arguments.users[-1], fixed, first_runs, arguments.warm_up)
    for label in labels[1:]:
        for name in sorted(set(digests[labels[0]]) | set(digests[label])):
            if digests[labels[0]].get(name) != digests[label].get(name):
                failures.append(f"outputs of {labels[0]} and {label} differ: {name}")
    if arguments.digests:
        arguments.digests.write_text(json.dumps(digests[labels[-1]], indent=1, sort_keys=True))
    if arguments.compare:
        failures += compare_digests(json.loads(arguments.compare.read_text()), digests[labels[-1]],
                                    arguments.users, arguments.families)
    for failure in failures:
        print("FAILED:", failure)
    if ss is not None:
        ss.stop()
    sys.exit(1 if failures else 0)


def compare_digests(earlier, digests, users, families):
    """The failures of comparing this run's digests with an earlier run's, {"<users>/<family>/<file>":
    digest}: for each user count and family of this run, the earlier run must have had outputs, and
    the same files with the same digests. Outputs of other user counts or families are left out, and
    so are files that are no outputs (an earlier run may have digested them)."""
    ran = {f"{count}/{family}" for count in users for family in families}
    earlier = {name: value for name, value in earlier.items() if Path(name).name not in NOT_OUTPUTS}
    missing = sorted(run for run in ran if not any(name.startswith(run + "/") for name in earlier))
    failures = [f"the earlier run has no outputs of {run} to compare with" for run in missing]
    for name in sorted(set(earlier) | set(digests)):
        run = "/".join(name.split("/")[:2])
        if run in ran and run not in missing and earlier.get(name) != digests.get(name):
            failures.append(f"output differs from the earlier run: {name}")
    return failures


if __name__ == "__main__":
    main()
