"""The package's own rules, checked on its functions in this process: error texts, the timer
report, count rounding, noise, balancing, the evaluations and the reach arithmetic."""

import csv
import json
import os
import sqlite3
import subprocess

import sys

import numpy as np
import pandas as pd
import pytest


def module(package, name):
    """A submodule of the package (some share their name with a function exported at the top)."""
    return sys.modules[f"{package.__name__}.{name}"]


@pytest.mark.parametrize("engine_text, safe, unsafe", [
    ('near "SELEC": syntax error', "Syntax error near 'SELEC'", 'near "SELEC": syntax error'),
    ("no such column: age", "No column 'age' in input data", "no such column: age"),
    ("no such table: segments", "Cannot read from input node 'segments' as it is not available",
     "no such table: segments"),
    ("database is locked", "SQL engine internal error", "database is locked"),
    ("xno such table: t", "SQL engine internal error", "xno such table: t"),
])
def test_sqlite_errors_become_safe_messages(package, engine_text, safe, unsafe):
    error = package.MediaDcrError.from_sqlite(sqlite3.OperationalError(engine_text))
    assert (error.safe_str(), str(error)) == (safe, unsafe)


def test_error_kinds(package):
    from kelvarion_util.error import SafeError

    error = package.MediaDcrError.from_safe("shown")
    assert isinstance(error, SafeError) and error.safe_str() == str(error) == "shown"
    result = subprocess.CompletedProcess(["sqlite3"], 2, stdout="out", stderr="err")
    error = package.MediaDcrError.from_sqlite_cli_result(result)
    assert error.safe_str() == "Data import failed with exit code 2"
    assert str(error) == "Data import failed, output:\nout\nerror:\nerr"


def test_dot_command_arguments_are_restricted(package, tmp_path):
    """Names reach the sqlite3 program's dot-commands only from a plain character set."""
    database = tmp_path / "t.db"
    cursor, connection = package.db.create_cursor(str(database), str(tmp_path))
    package.db.create_table(cursor, "t", [("a", "TEXT")])
    connection.close()
    for bad in (tmp_path / 'x" "y', tmp_path / "x\n.shell true", tmp_path / "a b.csv"):
        with pytest.raises(package.MediaDcrError) as raised:
            package.db.import_csv_file(str(database), str(bad), "t")
        assert raised.value.safe_str() == "Unsupported file or table name for the data import"
    (tmp_path / "ok.csv").write_text('1\n"2,3"\n')
    package.db.import_csv_file(str(database), str(tmp_path / "ok.csv"), "t")
    with pytest.raises(package.MediaDcrError) as raised:
        package.db.import_csv_file(str(database), str(tmp_path / "missing.csv"), "t")
    assert raised.value.safe_str() == "Data import failed with exit code 1"
    package.db.write_csv_file(str(database), str(tmp_path / "out.csv"), "SELECT a\n   FROM t ORDER BY a")
    assert (tmp_path / "out.csv").read_text().splitlines() == ["1", '"2,3"']


def test_timer_report(package, tmp_path):
    timing = package.timing

    @timing.with_timer_report
    @timing.timed("unit_entry")
    def entry(db_path, output_dir=None, timer_ref=None):
        for number in range(2):
            with timer_ref.nested("step", tags={"n": number}):
                pass
        with timer_ref.nested("other") as other:
            with other.nested("step"):
                pass

    entry(str(tmp_path / "ignored.db"), output_dir=str(tmp_path))
    with open(tmp_path / "timer_report.csv", newline="") as source:
        rows = [row for row in csv.DictReader(source) if row["scope"].startswith("unit_entry")]
    assert [(row["scope"], row["nr"], row["tags"], row["error"]) for row in rows] == [
        ("unit_entry", "0", "", "False"),
        ("unit_entry/step", "0", '{"n": 0}', "False"),
        ("unit_entry/step", "1", '{"n": 1}', "False"),
        ("unit_entry/other", "0", "", "False"),
        ("unit_entry/other/step", "0", "", "False"),
    ]
    assert all(float(row["end_ts"]) >= float(row["start_ts"]) for row in rows)

    with pytest.raises(ValueError):
        with timing.timer("failing"):
            raise ValueError
    failed = [row for row in timing.report_rows() if row["scope"] == "failing"]
    assert failed[0]["error"] is True


def test_counts_round_to_buckets(package):
    """Halves away from zero in SQL, halves to even for the publisher total."""
    expression = package.sql.create_round_integer_fn(100)("x")
    connection = sqlite3.connect(":memory:")
    rounded = [connection.execute(f"SELECT {expression} FROM (SELECT ? AS x)", (x,)).fetchone()[0]
               for x in (49, 50, 99, 149, 150, 160, 250, 251)]
    assert rounded == [0, 100, 100, 100, 200, 200, 300, 300]
    rounding = module(package, 'insights')._RoundedCounts(100)
    assert [rounding.total(x) for x in (49, 50, 150, 250, 251, 1050)] == [0, 0, 200, 200, 300, 1000]
    assert package.sql.create_round_integer_fn(None)("x") == "x"
    assert package.sql.create_round_integer_fn(0)("x") == "x"
    with pytest.raises(ValueError):
        package.sql.create_round_integer_fn("100; DROP TABLE t")


def test_noise_is_laplace_floored_and_rounded(package):
    db = package.db
    db.seed_noise(1234)
    drawn = [db.add_noise(100) for _ in range(3)]
    reference = np.random.default_rng(1234)
    assert drawn == [round(max(100 + reference.laplace(0.0, 10.0), 0.0)) for _ in range(3)]
    assert all(isinstance(value, int) for value in drawn)
    db.seed_noise(7)
    assert min(db.add_noise(0) for _ in range(200)) == 0
    assert db.no_noise(17) == 17
    connection = sqlite3.connect(":memory:")
    db.create_udf_add_noise(connection, False)
    assert connection.execute("SELECT add_noise(5)").fetchone()[0] == 5


@pytest.mark.parametrize("seed_size, counterfactual_size, balanced", [
    (200, 600, (600, 600)),     # seed tripled
    (290, 100, (290, 290)),     # counterfactual x 2.9 exactly: 2 copies and 90 drawn
    (100, 150, (150, 150)),     # seed x 1.5
    (100, 1000, (1000, 1000)),  # ratio 10: seed x 10, counterfactual drawn down to 10 x seed
    (100, 2500, (1000, 1000)),  # ratio 25: both bounded by 10 x seed
    (2500, 100, (2500, 1000)),  # counterfactual copied at most 10 times
    (300, 300, (300, 300)),
])
def test_balancing_sizes(package, seed_size, counterfactual_size, balanced):
    rng = np.random.default_rng(0)
    seed = pd.DataFrame({"row": range(seed_size)})
    counterfactual = pd.DataFrame({"row": range(counterfactual_size)})
    seed_out, counterfactual_out = module(package, 'score_users').balance(seed, counterfactual, rng)
    assert (len(seed_out), len(counterfactual_out)) == balanced
    # Draws are without replacement: the rows beyond the whole copies are distinct.
    for original, out in ((seed, seed_out), (counterfactual, counterfactual_out)):
        copies = len(out) // len(original)
        if len(out) >= len(original):
            counts = out["row"].value_counts()
            assert counts.max() <= copies + 1 and counts.min() >= copies
        else:
            assert out["row"].is_unique


def test_evaluations_on_a_separable_set(package):
    quality = package.model_quality
    truth = np.array([1, 1, 1, 0, 0, 0, 0, 0])
    prediction = np.array([0.9, 0.8, 0.7, 0.3, 0.2, 0.2, 0.1, 0.0])
    roc = quality.roc_curve(truth, prediction)
    assert roc["auc"] == 1.0 and roc["tpr"][-1] == 1.0 and roc["fpr"][0] == 0.0
    scores = quality.jaccard(truth, prediction)["scores"]
    assert len(scores) == 101 and scores[0]["threshold"] == 0.0 and scores[-1]["threshold"] == 1.0
    assert scores[29]["threshold"] == 0.29
    by_threshold = {entry["threshold"]: entry["score"] for entry in scores}
    assert by_threshold[0.5] == 1.0            # exactly the seed above 0.5
    assert by_threshold[0.0] == 3 / 7          # every score but 0.0 is above 0
    assert by_threshold[0.25] == 3 / 4         # the seed and 0.3
    assert by_threshold[0.9] == 0.0 and by_threshold[1.0] == 0.0

    features = pd.DataFrame({"e0": [2.0, 0.0, 1.0, -1.0], "e1": [0.0, 0.0, 0.0, 0.0]})
    distance = quality.distance_to_embedding(None, np.array([0.9, 0.1, 0.5, 0.3]), features)
    # baseline 0.5; sorted rows 2, 1, -1, 0: running means 2, 1.5, 0.667, 0.5
    assert len(distance["rolling_full"]) == len(distance["rolling_hundred"]) == 100
    assert distance["rolling_full"][0] == 1.5 and distance["rolling_full"][25] == 1.0
    assert distance["rolling_full"][50] == pytest.approx(1 / 6) and distance["rolling_full"][99] == 0.0

    evaluations = [quality.ModelEvaluationType.ROC_CURVE, quality.ModelEvaluationType.DISTANCE_TO_EMBEDDING,
                   quality.ModelEvaluationType.JACCARD]
    names = [name for name, _ in quality.calculate_quality_for_model(truth[:4], prediction[:4], evaluations, features)]
    assert names == ["roc_curve", "distance_to_embedding", "jaccard"]
    segments = pd.DataFrame({"s_0": [1, 0, 1, 0]})
    names = [name for name, _ in quality.calculate_quality_for_model(truth[:4], prediction[:4], evaluations, segments)]
    assert names == ["roc_curve", "jaccard"]
    config = quality.ModelEvaluationConfig.with_stringified_types(["JACCARD"], ["ROC_CURVE", "JACCARD"])
    assert config.post_scope_merge == [quality.ModelEvaluationType.ROC_CURVE, quality.ModelEvaluationType.JACCARD]
    with pytest.raises(package.MediaDcrError, match="Unsupported evaluation type: AUC"):
        quality.ModelEvaluationConfig.with_stringified_types(["AUC"], [])


def _scored(tmp_path, entries):
    directory = tmp_path / "score_users"
    directory.mkdir()
    (directory / "scored_users.json").write_text(json.dumps({"scored_users": entries}))
    for entry in entries:
        (directory / entry["path"]).write_text("".join(f"p{i},0.5\n" for i in range(entry["num_users"])))
    return directory


def test_audience_sizes_up_to_the_kept_share(package, tmp_path):
    """A kept share of 0.29 reaches 29 % (computed exactly, not 28 from 0.29 x 100 in binary)."""
    scored = _scored(tmp_path, [
        {"path": "a.csv", "audience_type": "A", "num_users": 29, "publisher_population_size": 100},
        {"path": "b.csv", "audience_type": "B", "num_users": 315, "publisher_population_size": 1050},
        {"path": "c.csv", "audience_type": "C", "num_users": 0, "publisher_population_size": 1050},
    ])
    output = tmp_path / "out"
    output.mkdir()
    package.compute_audience_sizes(output_dir=str(output), scored_users_dir=str(scored))
    sizes = json.loads((output / "audience_sizes.json").read_text())["audience_sizes"]
    a_sizes = [(entry["reach"], entry["size"]) for entry in sizes if entry["audience_type"] == "A"]
    assert a_sizes == [(reach, reach) for reach in range(1, 30)]
    b_sizes = {entry["reach"]: entry["size"] for entry in sizes if entry["audience_type"] == "B"}
    assert list(b_sizes) == list(range(1, 31))
    assert (b_sizes[1], b_sizes[10], b_sizes[29], b_sizes[30]) == (10, 105, 304, 315)
    assert (output / "timer_report.csv").exists()


@pytest.mark.parametrize("kept, population, largest_reach", [
    (290, 1000, 29), (2949, 10000, 29), (295, 1000, 29), (296, 1000, 29), (300, 1000, 30)])
def test_audience_sizes_never_exceed_the_kept_users(package, tmp_path, kept, population, largest_reach):
    """The largest reach is the kept share cut, not rounded, to whole percentages."""
    scored = _scored(tmp_path, [{"path": "a.csv", "audience_type": "A", "num_users": kept,
                                 "publisher_population_size": population}])
    package.compute_audience_sizes(output_dir=str(tmp_path), scored_users_dir=str(scored))
    sizes = json.loads((tmp_path / "audience_sizes.json").read_text())["audience_sizes"]
    assert [entry["reach"] for entry in sizes] == list(range(1, largest_reach + 1))
    assert sizes[-1]["size"] == population * largest_reach // 100 <= kept


def test_split_audience_type(package):
    split = module(package, 'insights').split_audience_type
    assert split("A@@10") == ("A", 10.0)
    assert split("A@@b@@2.5") == ("A@@b", 2.5)
    assert split("plain") == ("plain", None)
    assert split("x@@y") == ("x@@y", None)


def test_ingestion_codes(package, tmp_path):
    """Marker rows take -1; values spelled like the marker keep codes of their own."""
    (tmp_path / "segments.csv").write_text("u1,sports\nu2,N/A\nu1,sports\n")
    package.ingest_segments(output_dir=str(tmp_path), csv_path=str(tmp_path / "segments.csv"))
    segments = sqlite3.connect(tmp_path / "segments.db")
    assert segments.execute("SELECT rowid, segment FROM segment_map ORDER BY rowid").fetchall() == [
        (-1, "N/A"), (1, "N/A"), (2, "sports")]
    assert segments.execute("SELECT user_id, segment FROM segments ORDER BY user_id").fetchall() == [
        ("u1", 2), ("u1", 2), ("u2", 1)]

    (tmp_path / "demographics.csv").write_text("u1,18-24,f\nu2,,m\nu3,N/A,\nu4,25-34\n")
    package.ingest_demographics(output_dir=str(tmp_path), csv_path=str(tmp_path / "demographics.csv"))
    demographics = sqlite3.connect(tmp_path / "demographics.db")
    assert demographics.execute("SELECT rowid, age FROM age_map ORDER BY rowid").fetchall() == [
        (-1, "N/A"), (0, "18-24"), (1, "25-34"), (2, "N/A")]
    assert demographics.execute("SELECT * FROM demographics ORDER BY user_id").fetchall() == [
        ("u1", 0, 0), ("u2", -1, 1), ("u3", 2, -1), ("u4", 1, -1)]
    assert not list(tmp_path.glob("*_raw.db"))


def test_embeddings_width(package, tmp_path):
    (tmp_path / "wide.csv").write_text("u1,s," + ",".join(["0.5"] * 8) + "\n")
    package.ingest_embeddings(output_dir=str(tmp_path), csv_path=str(tmp_path / "wide.csv"))
    connection = sqlite3.connect(tmp_path / "embeddings.db")
    assert [row[1] for row in connection.execute("PRAGMA table_info(embeddings)")] == [
        "user_id", "scope"] + [f"e{i}" for i in range(8)]
    (tmp_path / "empty.csv").write_text("")
    with pytest.raises(package.MediaDcrError, match="Unable to determine number of embeddings"):
        package.ingest_embeddings(output_dir=str(tmp_path / "x"), csv_path=str(tmp_path / "empty.csv"))


@pytest.mark.parametrize("value, debug", [(True, "true"), ("true", "true"), (False, "false"), (None, "false"),
                                          ("yes", "false")])
def test_debug_mode_from_the_configuration(package, monkeypatch, value, debug):
    monkeypatch.setenv("QJ_ENABLE_DEBUG_MODE", "unset")
    config = {} if value is None else {"enableDebugMode": value}
    package.init_from_config(config)
    assert os.environ["QJ_ENABLE_DEBUG_MODE"] == debug
    assert package.get_logger().level == (10 if debug == "true" else 20)
