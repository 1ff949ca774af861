"""The validation nodes of generations 2 to 7 on uploads as data owners make them: quoted line
breaks, CR and CRLF line ends, blank lines, a byte-order mark, signs and special float values,
lines that look like `nl` section markers, row-count rules over chunked files, awkward column
names. No row is lost, invented or rewritten, pandas and Spark mode agree, and no report says
"PASSED" for a run that then fails."""

import csv
import io
import json

import pyarrow.parquet as pq
import pytest

from pipeline_fixtures.enclave import Enclave
from pipeline_fixtures.fixtures import enclave  # noqa: F401
from pipeline_fixtures.pipeline import (
    GENERATIONS,
    column,
    prepare_validation,
    run_validation_nodes,
    validation_command,
    validation_config,
)

pytestmark = pytest.mark.filterwarnings("ignore::FutureWarning")

COLUMNS = [column("key"), column("n", "INTEGER"), column("f", "FLOAT"), column("v", allow_null=True)]
CONFIG = validation_config(COLUMNS, unique_keys=[[0]])
# A valid upload with every line-end style and a duplicate of its first row behind a byte-order
# mark. Rows: a (0), b (1), c (2), d (3), a (4), f (5).
DATA = (
    b"\xef\xbb\xbfa,1,1.5,x\r\n"  # byte-order mark, CRLF
    b"\r\n"  # a blank CRLF line is no row
    b'b,+5,nan,"two\nlines"\n'  # a sign, NaN, a quoted line break
    b'c,-3,inf,"blank\n\nline"\r'  # a quoted blank line, CR line end
    b"d,007, 7,\r"  # leading zeros, a blank before a float, a null; CR-only
    b"\r"  # a blank CR line
    b'a,2,-1e3,"q""uote"\n'  # the first row's key again
    b"f,6,.5,last"  # no line end at the end
)
ROWS = [("a", 1, 1.5, "x"), ("b", 5, float("nan"), "two\nlines"), ("c", -3, float("inf"), "blank\n\nline"),
        ("d", 7, 7.0, None), ("a", 2, -1000.0, 'q"uote'), ("f", 6, 0.5, "last")]  # fmt: skip
# The numbered generations leave out the mark and the blank lines; 2 and 3 copy the upload
# without the mark.
CSV_OUTPUT = DATA[3:].replace(b"x\r\n\r\n", b"x\r\n").replace(b"\r\r", b"\r")
DUPLICATE_ROWS = {2: [4], 3: [4], 4: [0, 4], 5: [0, 4], 6: [0, 4], 7: [0, 4]}


def comparable(rows):
    return [tuple("nan" if v != v else v for v in row) for row in rows]


def parquet_rows(path):
    table = pq.read_table(path)
    assert table.column_names == ["key", "n", "f", "v"]
    return comparable(tuple(row.values()) for row in table.to_pylist())


def check_report(report, generation):
    body = report["report"]
    assert body["numInvalidRowsTotal"] == 0, body
    assert body["schema"]["numErrorsTotal"] == 0
    rows = [e["location"]["row"] for e in body["uniqueness"]["recordedErrors"]]
    assert rows == DUPLICATE_ROWS[generation]
    assert body["outcome"] == "FAILED"  # by the duplicate only


@pytest.mark.parametrize("generation", GENERATIONS)
def test_every_line_end_and_quote_style_csv(enclave, generation):
    results = run_validation_nodes(enclave, generation, CONFIG, DATA)
    validation = results["users_validation"]
    assert validation.run.status == 0, validation.run.log
    check_report(validation.report(), generation)
    expected = DATA[3:] if generation in (2, 3) else CSV_OUTPUT
    assert validation.file("dataset.csv").read_bytes() == expected


# A byte-order mark is no data in any generation: alone it is an empty dataset, before a value it
# is no part of the value.
@pytest.mark.parametrize("data, dataset", [(b"\xef\xbb\xbf", b""), (b"\xef\xbb\xbf5,a\n", b"5,a\n")])
@pytest.mark.parametrize("generation", GENERATIONS)
def test_a_byte_order_mark_is_no_data(enclave, generation, data, dataset):
    config = validation_config([column("n", "INTEGER"), column("s")])
    results = run_validation_nodes(enclave, generation, config, data)
    validation = results["users_validation"]
    assert validation.run.status == 0, validation.run.log
    body = validation.report()["report"]
    assert body["outcome"] == "PASSED", body
    assert validation.file("dataset.csv").read_bytes() == dataset


@pytest.fixture(scope="module")
def parquet_runs(tmp_path_factory):
    """Parquet output of the same upload: pandas mode (5 to 7) and Spark mode (4, and 5 to 7
    forced), started together."""
    cases = [(g, False) for g in (5, 6, 7)] + [(g, True) for g in (4, 5, 6, 7)]
    started = {}
    for generation, spark in cases:
        enclave = Enclave(tmp_path_factory.mktemp(f"v{generation}-{spark}"))
        enclave.set_memory_limit(str(3 * 1024**3))
        enclave.set_cpu_count(2)
        prepare_validation(enclave, generation, CONFIG, DATA)
        command = validation_command(generation, write_parquet=True, force_spark=spark and generation > 4)
        started[generation, spark] = (enclave, enclave.start(command))
    return {case: (enclave, process.wait()) for case, (enclave, process) in started.items()}


@pytest.mark.parametrize("generation, spark", [(5, False), (6, False), (7, False), (4, True),
                                               (5, True), (6, True), (7, True)])
def test_every_line_end_and_quote_style_parquet(parquet_runs, generation, spark):
    enclave, run = parquet_runs[generation, spark]
    assert run.status == 0, run.log
    check_report(json.loads(enclave.path("/output/validation-report.json").read_text()), generation)
    assert parquet_rows(enclave.path("/output/dataset.parquet")) == comparable(ROWS)


def test_pandas_and_spark_write_the_same_rows(parquet_runs):
    tables = {case: parquet_rows(enclave.path("/output/dataset.parquet"))
              for case, (enclave, _) in parquet_runs.items()}
    assert len({repr(rows) for rows in tables.values()}) == 1


# Lines that `nl` would take as page-section markers are data like any other.
SECTION_MARKERS = b"1,ann\n\\:\\:\\:\nNOT-AN-INT,2,bob\n\\:\\:\n3,cy\n\\:\n"


@pytest.mark.parametrize("generation", GENERATIONS)
def test_section_marker_lines_are_rows(enclave, generation):
    config = validation_config([column("id", "INTEGER"), column("name")])
    results = run_validation_nodes(enclave, generation, config, SECTION_MARKERS)
    validation = results["users_validation"]
    assert validation.run.status == 0, validation.run.log
    body = validation.report()["report"]
    assert body["outcome"] == "FAILED"
    assert [e["row"] for e in body["schema"]["recordedErrors"]] == [1, 2, 3, 5]
    output = validation.file("dataset.csv")
    if generation in (2, 3, 4):  # the dataset is handed on whatever the rows gave
        assert output.read_bytes() == SECTION_MARKERS
    else:
        assert not output.exists()


def run_chunked(enclave, generation, config, data, chunk_size):
    """The validation command with a small chunk size, so that a small upload crosses chunks."""
    prepare_validation(enclave, generation, config, data)
    program = ("import sys; sys.path.insert(0, '/input'); import run_validation as script; "
               f"script.CHUNK_SIZE_BYTES = {chunk_size}; script.main()")
    return enclave.run(["python", "-c", program, *validation_command(generation)[2:]])


def multiline_rows(count, null_name_at=None):
    """Rows whose names hold a quoted line break, and the rows as the program reads them."""
    text = "".join(f'{i},"name {i}\nsecond line",{"" if i == null_name_at else "x"}\n'
                   for i in range(count))  # fmt: skip
    return text.encode()


MULTILINE_CONFIG = [column("id", "INTEGER"), column("name"), column("tag")]
ROW_COUNT_CASES = [
    # (table rules, outcome, table error codes)
    ({"numRows": {"atLeast": 100, "atMost": 1000}}, "PASSED", []),
    ({"numRows": {"atMost": 120}}, "FAILED", ["TOO_MANY_ROWS"]),
    ({"numRows": {"atLeast": 151}}, "FAILED", ["TOO_FEW_ROWS"]),
    ({"numRows": {"atLeast": 150, "atMost": 150}, "allowEmpty": False}, "PASSED", []),
]


@pytest.mark.parametrize("table, outcome, codes", ROW_COUNT_CASES)
@pytest.mark.parametrize("generation", GENERATIONS)
def test_row_count_rules_hold_for_the_whole_chunked_dataset(enclave, generation, table, outcome, codes):
    """150 rows of two lines each, cut into chunks of about ten rows: the rules are checked once,
    on all rows, and chunk boundaries never fall inside a quoted value."""
    data = multiline_rows(150)
    config = validation_config(MULTILINE_CONFIG, **table)
    run = run_chunked(enclave, generation, config, data, chunk_size=400)
    assert run.status == 0, run.log
    assert "Parallelism is" in run.log
    body = json.loads(enclave.path("/output/validation-report.json").read_text())["report"]
    assert body["schema"]["numErrorsTotal"] == 0, body["schema"]
    assert [e["code"] for e in body["table"]["recordedErrors"]] == codes
    assert body["table"]["numErrorsTotal"] == len(codes)
    assert body["outcome"] == outcome
    if outcome == "PASSED" or generation in (2, 3, 4):
        assert enclave.path("/output/dataset.csv").read_bytes() == data


@pytest.mark.parametrize("generation", GENERATIONS)
def test_chunked_errors_are_named_by_row_not_line(enclave, generation):
    data = multiline_rows(150, null_name_at=140)
    config = validation_config([column("id", "INTEGER"), column("name"), column("tag")])
    run = run_chunked(enclave, generation, config, data, chunk_size=400)
    assert run.status == 0, run.log
    body = json.loads(enclave.path("/output/validation-report.json").read_text())["report"]
    assert [e["location"]["row"] for e in body["columns"][2]["recordedErrors"]] == [140]
    assert body["numInvalidRowsTotal"] == 1


@pytest.mark.parametrize("generation", GENERATIONS)
@pytest.mark.parametrize("data", [
    b"a,1\rb,2\r",  # CR line ends only
    b"a,1\r\n\r\nb,2\r\n\r\n",  # blank CRLF lines
    b'a,"1\n\n2"\nb,2',  # a quoted blank line, no final line end
], ids=["cr", "crlf-blank-lines", "quoted-blank-line"])
def test_no_row_lost_or_invented(enclave, generation, data):
    config = validation_config([column("k"), column("v")], unique_keys=[[0]])
    results = run_validation_nodes(enclave, generation, config, data)
    validation = results["users_validation"]
    body = validation.report()["report"]
    assert body["outcome"] == "PASSED", body
    assert body["uniqueness"]["numErrorsTotal"] == 0
    assert json.loads(validation.file("types").read_text())["numRows"] == 2
    assert parsed(validation.file("dataset.csv").read_bytes()) == parsed(data)
    assert [row[0] for row in parsed(data)] == ["a", "b"]


def parsed(data):
    """The rows of CSV bytes as the validation program reads them, blank lines left out."""
    return [row for row in csv.reader(io.StringIO(data.decode(), newline="")) if row]


@pytest.mark.parametrize("generation", GENERATIONS)
def test_no_report_when_the_run_fails_after_validation(enclave, generation):
    """Writing the dataset fails (its directory is missing): the node fails and leaves no report
    behind that could say "PASSED"."""
    prepare_validation(enclave, generation, validation_config([column("k")]), b"a\nb\n")
    command = validation_command(generation)
    command[command.index("/output/dataset.csv")] = "/output/missing/dataset.csv"
    run = enclave.run(command)
    assert run.status != 0
    assert not enclave.path("/output/validation-report.json").exists()


# Configurations whose Parquet output cannot be written: the run ends with a failed report and a
# clear reason, alike in pandas and Spark mode, and writes no dataset.
NAME_CASES = [
    ([column("id"), column("id")], "Columns 0 and 1 are both named 'id'"),
    ([column("c1"), column("c1", allow_null=True)], "Columns 0 and 1 are both named 'c1'"),
]


@pytest.mark.parametrize("columns, reason", NAME_CASES)
@pytest.mark.parametrize("generation, spark", [(4, True), (5, False), (5, True), (7, False), (7, True)])
def test_duplicate_parquet_names_fail_with_a_reason(enclave, generation, columns, reason, spark):
    prepare_validation(enclave, generation, validation_config(columns, unique_keys=[[0]]), b"a,b\n")
    command = validation_command(generation, write_parquet=True, force_spark=spark and generation > 4)
    run = enclave.run(command)
    assert run.status == 0, run.log
    body = json.loads(enclave.path("/output/validation-report.json").read_text())["report"]
    assert body["outcome"] == "FAILED"
    (error,) = body["table"]["recordedErrors"]
    assert error["code"] == "DATASET_ERROR"
    assert error["message"].startswith(reason)
    assert not enclave.path("/output/dataset.parquet").exists()


@pytest.mark.parametrize("generation", [5, 7])
def test_generated_column_names_never_take_a_given_name(enclave, generation):
    """A column without a name is "c<position>", with underscores added while another column
    has that name; it used to collide with a column named so and fail the dataset. (Spark mode:
    the test of awkward names.)"""
    columns = [column(""), column("c0"), column("", allow_null=True), column("c2"), column("c2_")]
    prepare_validation(enclave, generation, validation_config(columns, unique_keys=[[0]]), b"a,b,c,d,e\n")
    run = enclave.run(validation_command(generation, write_parquet=True))
    assert run.status == 0, run.log
    body = json.loads(enclave.path("/output/validation-report.json").read_text())["report"]
    assert body["outcome"] == "PASSED", body
    table = pq.read_table(enclave.path("/output/dataset.parquet"))
    assert table.column_names == ["c0_", "c0", "c2__", "c2", "c2_"]
    assert table.to_pylist() == [{"c0_": "a", "c0": "b", "c2__": "c", "c2": "d", "c2_": "e"}]


@pytest.mark.parametrize("generation", [4, 5, 7])
def test_awkward_column_names_in_spark_mode(enclave, generation):
    """Dots, back-ticks, blanks and names differing in case only are names like any other; a
    column without a name takes none of the others' names."""
    names = ["a.b", "`c`", "d e,f", "ID", "id", "", "c5"]
    config = validation_config([column(n) for n in names], unique_keys=[[0], [1, 2]])
    data = b"1,2,3,4,5,x,y\n6,7,8,9,10,x,y\n1,2,3,4,5,x,y\n"
    prepare_validation(enclave, generation, config, data)
    run = enclave.run(validation_command(generation, write_parquet=True,
                                         force_spark=generation > 4))
    assert run.status == 0, run.log
    body = json.loads(enclave.path("/output/validation-report.json").read_text())["report"]
    assert [e["location"]["row"] for e in body["uniqueness"]["recordedErrors"]] == [0, 2, 0, 2]
    table = pq.read_table(enclave.path("/output/dataset.parquet"))
    assert table.column_names == names[:5] + ["c5_", "c5"]
    assert table.num_rows == 3


@pytest.mark.parametrize("generation", [4, 5, 6, 7])
def test_blank_lines_only_with_parquet_output(enclave, generation):
    results = run_validation_nodes(enclave, generation, CONFIG, b"\n\r\n\n", write_parquet=True)
    validation = results["users_validation"]
    assert validation.run.status == 0, validation.run.log
    assert validation.report()["report"]["outcome"] == "PASSED"
    assert pq.read_table(validation.file("dataset.parquet")).num_rows == 0


@pytest.mark.parametrize("generation", [2, 3])
def test_ragged_rows_with_keys(enclave, generation):
    data = b"a,1,1,x\nb\na,2,2,y,extra\n"
    results = run_validation_nodes(enclave, generation, CONFIG, data)
    validation = results["users_validation"]
    assert validation.run.status == 0, validation.run.log
    body = validation.report()["report"]
    assert body["outcome"] == "FAILED"
    assert [e["row"] for e in body["schema"]["recordedErrors"]] == [1, 2]
    assert [e["location"]["row"] for e in body["uniqueness"]["recordedErrors"]] == [2]
    assert validation.file("dataset.csv").read_bytes() == data
