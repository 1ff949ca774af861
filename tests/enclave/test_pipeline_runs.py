"""The validation nodes of generations 2 to 7 run end to end on small datasets (pandas path): the
validation container, its log, report and check nodes, with their exact commands and mounts."""

import json

import pyarrow as pa
import pyarrow.parquet as pq
import pytest

from pipeline_fixtures.fixtures import enclave  # noqa: F401
from pipeline_fixtures.pipeline import (
    GENERATION,
    GENERATIONS,
    column,
    csv_bytes,
    prepare_validation,
    run_validation_nodes,
    validation_command,
    validation_config,
)

COLUMNS = [column("id", "INTEGER"), column("name"), column("score", "FLOAT", allow_null=True)]
ROWS = [(1, "ann", 0.5), (2, "bob", ""), (3, "cy", 2.25)]
PANDAS_UNIQUENESS = (2, 3, 5, 6, 7)  # generation 4 checks uniqueness on Spark only


@pytest.mark.parametrize("generation", GENERATIONS)
def test_passing_dataset_flows_through_every_node(enclave, generation):
    data = csv_bytes(ROWS)
    results = run_validation_nodes(enclave, generation, validation_config(COLUMNS), data)
    gen = GENERATION[generation]

    expected_nodes = ["users_validation", "users_validation_report", "users_validation_check"]
    if gen.log_node:
        expected_nodes.insert(1, "users_validation_log")
    assert list(results) == expected_nodes
    assert all(r.run.status == 0 for r in results.values()), results

    validation = results["users_validation"]
    assert validation.file("dataset.csv").read_bytes() == data
    report = validation.report()
    assert report["report"]["outcome"] == "PASSED"
    assert "uniqueness" not in report["report"]
    assert json.loads(validation.file("types").read_text())["numRows"] == 3
    assert results["users_validation_report"].file("validation-report.json").read_bytes() == (
        validation.file("validation-report.json").read_bytes()
    )
    assert sorted(p.name for p in results["users_validation_report"].output.iterdir()) == [
        "validation-report.json"
    ]

    # The validation container keeps its log on success from generation 4 on; the log node
    # publishes it alone.
    assert validation.file("container.log").exists() == gen.log_node
    if gen.log_node:
        log_output = results["users_validation_log"].output
        assert sorted(p.name for p in log_output.iterdir()) == ["container.log"]
        assert "Validation pipeline took" in (log_output / "container.log").read_text()
    # Spark settings are worked out in pandas mode too, but no Spark session starts.
    assert ("Spark settings:" in validation.run.log) == (generation in (6, 7))
    assert not enclave.path("/scratch/dataset.csv").exists()


@pytest.mark.parametrize("generation", GENERATIONS)
def test_failed_row_validation(enclave, generation):
    """Generations 2 to 4 hand the dataset on and check uniqueness whatever the rows gave; from
    generation 5 on a failed row validation leaves no dataset and skips the uniqueness check."""
    gen = GENERATION[generation]
    keys = [[0]] if generation in PANDAS_UNIQUENESS else None
    data = csv_bytes([(1, "ann", 0.5), (2, "", 1), (3, "cy", "x")])
    results = run_validation_nodes(enclave, generation, validation_config(COLUMNS, keys), data)

    validation = results["users_validation"]
    assert validation.run.status == 0
    report = validation.report()["report"]
    assert report["outcome"] == "FAILED"
    assert report["numInvalidRowsTotal"] == 2
    assert [e["location"]["row"] for e in report["columns"][1]["recordedErrors"]] == [1]
    assert [e["location"]["row"] for e in report["columns"][2]["recordedErrors"]] == [2]
    assert validation.file("dataset.csv").exists() != gen.stops_on_failed_rows
    if keys:
        assert ("uniqueness" in report) != gen.stops_on_failed_rows

    check = results["users_validation_check"]
    assert check.run.status == 1
    assert "Validation failed" in check.run.log
    assert check.file("container.log").exists()  # the check keeps its log on error
    assert results["users_validation_report"].report()["report"]["outcome"] == "FAILED"


# Rows 0, 2 and 4 share the key "a", rows 1 and 5 the key "b"; rows 6 to 8 have the numbers 7,
# 007 and 07 in the second column.
DUPLICATE_ROWS = [("a", 1), ("b", 2), ("a", 3), ("c", 4), ("a", 5), ("b", 6)] + [
    ("d", "7"), ("e", "007"), ("f", "07")
]  # fmt: skip
DUPLICATE_CASES = [
    # (generations, key tuples, total, recorded (row, columns))
    ((2, 3), [[0]], 3, [(2, [0]), (4, [0]), (5, [0])]),
    ((5, 6, 7), [[0]], 5, [(0, [0]), (1, [0]), (2, [0]), (4, [0]), (5, [0])]),
    # Keys are compared as typed by the configuration: in the INTEGER column 7, 007 and 07 are
    # one key, in every generation and in pandas as in Spark mode.
    ((2, 3), [[1]], 2, [(7, [1]), (8, [1])]),
    ((5, 6, 7), [[1]], 3, [(6, [1]), (7, [1]), (8, [1])]),
    # Records of all tuples follow each other; a row counts once per tuple.
    ((2, 3), [[0], [0, 1]], 3, [(2, [0]), (4, [0]), (5, [0])]),
    ((5, 6, 7), [[1], [0]], 8,
     [(6, [1]), (7, [1]), (8, [1]), (0, [0]), (1, [0]), (2, [0]), (4, [0]), (5, [0])]),
]


@pytest.mark.parametrize(
    "generation, keys, total, recorded",
    [(g, k, t, r) for gens, k, t, r in DUPLICATE_CASES for g in gens],
)
def test_duplicates_pandas(enclave, generation, keys, total, recorded):
    config = validation_config([column("key"), column("n", "INTEGER")], keys)
    results = run_validation_nodes(enclave, generation, config, csv_bytes(DUPLICATE_ROWS))
    report = results["users_validation"].report()
    uniqueness = report["report"]["uniqueness"]
    assert uniqueness["numErrorsTotal"] == total
    locations = [e["location"] for e in uniqueness["recordedErrors"]]
    assert [(location["row"], location["columns"]) for location in locations] == recorded
    assert {e["code"] for e in uniqueness["recordedErrors"]} <= {"DUPLICATE_KEY"}
    assert report["report"]["outcome"] == ("FAILED" if total else "PASSED")
    assert results["users_validation_check"].run.status == (1 if total else 0)
    # A uniqueness failure still leaves the dataset.
    assert results["users_validation"].file("dataset.csv").read_bytes() == csv_bytes(DUPLICATE_ROWS)
    # The report is rewritten with an indentation of two.
    assert results["users_validation"].file("validation-report.json").read_text().startswith(
        '{\n  "version"'
    )


@pytest.mark.parametrize("generation", PANDAS_UNIQUENESS)
def test_duplicates_recorded_up_to_ten_per_tuple(enclave, generation):
    rows = [("k", i) for i in range(12)] + [("x", 12), ("y", 13), ("y", 14), ("y", 15)]
    config = validation_config([column("key"), column("n", "INTEGER")], [[0]])
    results = run_validation_nodes(enclave, generation, config, csv_bytes(rows))
    uniqueness = results["users_validation"].report()["report"]["uniqueness"]
    if GENERATION[generation].first_occurrence_is_duplicate:
        assert uniqueness["numErrorsTotal"] == 15
        assert [e["location"]["row"] for e in uniqueness["recordedErrors"]] == list(range(10))
    else:
        assert uniqueness["numErrorsTotal"] == 13
        assert [e["location"]["row"] for e in uniqueness["recordedErrors"]] == list(range(1, 11))


@pytest.mark.parametrize("generation", PANDAS_UNIQUENESS)
def test_empty_uniqueness_rules_make_no_check(enclave, generation):
    config = validation_config(COLUMNS, unique_keys=[])
    results = run_validation_nodes(enclave, generation, config, csv_bytes(ROWS + ROWS))
    report = results["users_validation"].report()["report"]
    assert "uniqueness" not in report
    assert report["outcome"] == "PASSED"


@pytest.mark.parametrize("generation", GENERATIONS)
def test_empty_input_csv(enclave, generation):
    """A dry run's empty input is validated once and still yields an empty dataset; only
    generation 2 checks its (absent) duplicates."""
    config = validation_config(COLUMNS, [[0]])
    results = run_validation_nodes(
        enclave, generation, config, b"", env={"VALIDATE_CALL_LOG": "/scratch/calls"}
    )
    validation = results["users_validation"]
    assert validation.run.status == 0, validation.run.log
    assert validation.file("dataset.csv").read_bytes() == b""
    assert len(enclave.path("/scratch/calls").read_text().splitlines()) == 1
    report = validation.report()["report"]
    assert report["outcome"] == "PASSED"
    if generation == 2:
        assert report["uniqueness"] == {"recordedErrors": [], "numErrorsTotal": 0}
    else:
        assert "uniqueness" not in report


PARQUET_COLUMNS = [
    column("code"),
    column("n", "INTEGER"),
    column(None, "FLOAT"),
    column("", "EMAIL", allow_null=True),
]
PARQUET_SCHEMA = pa.schema(
    [
        pa.field("code", pa.string(), nullable=False),
        pa.field("n", pa.int32(), nullable=False),
        pa.field("c2", pa.float32(), nullable=False),
        pa.field("c3", pa.string(), nullable=True),
    ]
)


@pytest.mark.parametrize("keys", [None, [[0]]], ids=["no-uniqueness", "uniqueness"])
@pytest.mark.parametrize("generation", [5, 6, 7])
def test_parquet_pandas(enclave, generation, keys):
    """Text columns stay text (leading zeros kept), numbers take the configured types, unnamed
    columns are named by position, and only empty fields become nulls."""
    data = b"007,7,1.5,a@b.io\nNA,-3,2,\n"
    results = run_validation_nodes(
        enclave, generation, validation_config(PARQUET_COLUMNS, keys), data, write_parquet=True
    )
    validation = results["users_validation"]
    assert validation.run.status == 0, validation.run.log
    assert validation.report()["report"]["outcome"] == "PASSED"
    assert validation.file("dataset.parquet").is_file()
    table = pq.read_table(validation.file("dataset.parquet"))
    assert table.schema.remove_metadata() == PARQUET_SCHEMA
    assert table.to_pylist() == [
        {"code": "007", "n": 7, "c2": 1.5, "c3": "a@b.io"},
        {"code": "NA", "n": -3, "c2": 2.0, "c3": None},
    ]


@pytest.mark.parametrize("generation", [5, 6, 7])
def test_empty_input_parquet_pandas(enclave, generation):
    results = run_validation_nodes(
        enclave, generation, validation_config(PARQUET_COLUMNS, [[0]]), b"", write_parquet=True
    )
    table = pq.read_table(results["users_validation"].file("dataset.parquet"))
    assert table.num_rows == 0
    assert table.schema.remove_metadata() == PARQUET_SCHEMA


@pytest.mark.parametrize("generation", [4, 5, 6, 7])
def test_blank_lines_are_no_rows(enclave, generation):
    """Numbering leaves blank lines out instead of turning them into rows of blanks."""
    data = b"1,ann,0.5\n\n2,bob,\n\n\n3,cy,1\n"
    results = run_validation_nodes(enclave, generation, validation_config(COLUMNS), data)
    validation = results["users_validation"]
    assert validation.report()["report"]["outcome"] == "PASSED"
    assert validation.file("dataset.csv").read_bytes() == b"1,ann,0.5\n2,bob,\n3,cy,1\n"
    assert results["users_validation_check"].run.status == 0


@pytest.mark.parametrize("generation", [5, 6, 7])
def test_blank_lines_do_not_shift_duplicate_rows(enclave, generation):
    data = b"a,1\n\nb,2\na,3\n"
    config = validation_config([column("key"), column("n", "INTEGER")], [[0]])
    results = run_validation_nodes(enclave, generation, config, data)
    uniqueness = results["users_validation"].report()["report"]["uniqueness"]
    assert [e["location"]["row"] for e in uniqueness["recordedErrors"]] == [0, 2]


# Inputs that cannot be read as rows of text: the node ends with a failed report saying why and no
# dataset, and the check node fails. Bytes that are not UTF-8 are never replaced (a strict
# validation program could not read them, a lenient one would pass them on).
UNREADABLE_INPUTS = [
    (None, "Input file does not exist"),
    ("directory", "Input is not a file"),
    (b"1,ann,0.5\n2,caf\xe9,1\n3,caf\xe8,\xff\n",
     "2 row(s) hold bytes that are not UTF-8 text, the first in row 1, column 1"),
]


@pytest.mark.parametrize("data, message", UNREADABLE_INPUTS, ids=["missing", "directory", "not-utf8"])
@pytest.mark.parametrize("generation", GENERATIONS)
def test_unreadable_input_fails_the_report(enclave, generation, data, message):
    prepare_validation(enclave, generation, validation_config(COLUMNS), None if data == "directory" else data)
    if data == "directory":
        enclave.path("/input/input_data").mkdir()
    run = enclave.run(validation_command(generation))
    assert run.status == 0, run.log
    body = json.loads(enclave.path("/output/validation-report.json").read_text())["report"]
    assert body["outcome"] == "FAILED"
    assert body["table"] == {"recordedErrors": [{"code": "DATASET_ERROR", "message": message}], "numErrorsTotal": 1}
    assert sorted(p.name for p in enclave.path("/output").iterdir()) == ["validation-report.json"]
    assert list(enclave.path("/scratch").iterdir()) == []


@pytest.mark.parametrize("generation", GENERATIONS)
def test_validation_program_failure_fails_the_node(enclave, generation):
    prepare_validation(enclave, generation, validation_config(COLUMNS), csv_bytes(ROWS))
    enclave.write("/input/validation_config", "not json")
    run = enclave.run(validation_command(generation))
    assert run.status != 0
    assert "Validation command error" in run.log
    assert "validate: cannot validate" in run.log
    assert list(enclave.path("/scratch").iterdir()) == []
    assert not enclave.path("/output/dataset.csv").exists()
