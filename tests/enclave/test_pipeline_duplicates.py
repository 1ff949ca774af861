"""Uniqueness checks of the validation scripts, called in-process on small datasets: the Spark
check of generations 4 to 7 (one shared local session), the pandas check of generations 5 to 7 and
the one-pass check of generations 2 and 3. Key values are compared as typed by the configuration
everywhere; pandas and Spark agree on every input."""

import pyarrow.parquet as pq
import pytest

from pipeline_fixtures.fixtures import spark  # noqa: F401

pytestmark = pytest.mark.filterwarnings("ignore:PySpark does not yet fully support pandas:FutureWarning")
from pipeline_fixtures.pipeline import column, csv_bytes, load_script, validation_config

COLUMNS = [column("key", allow_null=True), column("n", "INTEGER"), column("v"),
           column("f", "FLOAT", allow_null=True)]
CONFIG = validation_config(COLUMNS)["config"]

# (name, rows, key tuples, expected by semantics: (total, recorded (row, columns)))
#   typed: every occurrence (generations 4 to 7, pandas and Spark alike)
#   after_first: occurrences after the first (generations 2 and 3)
CASES = [
    (
        "typed-integers",
        [("a", "7", "x", 1), ("b", "007", "y", 2), ("c", "+7", "z", 3), ("d", "8", "w", 4)],
        [[1]],
        {"typed": (3, [(0, [1]), (1, [1]), (2, [1])]), "after_first": (2, [(1, [1]), (2, [1])])},
    ),
    (
        "typed-floats",
        [("a", 1, "x", "1"), ("b", 2, "y", "1.0"), ("c", 3, "z", " 1e0"), ("d", 4, "w", "nan"),
         ("e", 5, "u", "NaN"), ("f", 6, "t", "1.5")],
        [[3]],
        {"typed": (5, [(0, [3]), (1, [3]), (2, [3]), (3, [3]), (4, [3])]),
         "after_first": (3, [(1, [3]), (2, [3]), (4, [3])])},
    ),
    (
        # Text is compared as written: no value is read as a missing value or a boolean.
        "text-as-written",
        [("NA", 1, "x", 1), ("null", 2, "x", 1), ("TRUE", 3, "x", 1), ("true", 4, "x", 1),
         ("1", 5, "x", 1), ("1.0", 6, "x", 1), ("NaN", 7, "x", 1), ("", 8, "x", 1)],
        [[0]],
        {"typed": (0, []), "after_first": (0, [])},
    ),
    (
        "empty-keys-are-one-key",
        [("", 1, "x", ""), ("a", 2, "y", 1), ("", 3, "z", "")],
        [[0]],
        {"typed": (2, [(0, [0]), (2, [0])]), "after_first": (1, [(2, [0])])},
    ),
    (
        "first-ten-by-row",
        [("k", i, "x", 1) for i in range(12)] + [("m", 12, "x", 1), ("m", 13, "x", 1)],
        [[0]],
        {"typed": (14, [(r, [0]) for r in range(10)]),
         "after_first": (12, [(r, [0]) for r in range(1, 11)])},
    ),
    (
        "tuples-in-order-counted-each",
        [("a", 1, "x", 1), ("a", 1, "y", 1), ("b", 2, "x", 1)],
        [[0, 1], [2], [1, 2]],
        {"typed": (4, [(0, [0, 1]), (1, [0, 1]), (0, [2]), (2, [2])]),
         "after_first": (2, [(1, [0, 1]), (2, [2])])},
    ),
    (
        "empty-tuple-shared-by-all-rows",
        [("a", 1, "x", 1), ("b", 2, "y", 1), ("c", 3, "z", 1)],
        [[]],
        {"typed": (3, [(0, []), (1, []), (2, [])]), "after_first": (2, [(1, []), (2, [])])},
    ),
    (
        # Quoted line breaks, CRLF and CR-only line ends: rows are records, not lines.
        "records-not-lines",
        b'"a\nb",1,x,1\r\n"a\r\nb",2,x,1\r"a\nb",3,"x\n\ny",1\n',
        [[0], [2]],
        {"typed": (4, [(0, [0]), (2, [0]), (0, [2]), (1, [2])]),
         "after_first": (2, [(2, [0]), (1, [2])])},
    ),
]  # fmt: skip
IDS = [case[0] for case in CASES]


def data_bytes(rows):
    return rows if isinstance(rows, bytes) else csv_bytes(rows)


def tuples(keys):
    return [{"columns": key} for key in keys]


def summary(result):
    records, total = result
    assert {r["code"] for r in records} <= {"DUPLICATE_KEY"}
    return total, [(r["location"]["row"], r["location"]["columns"]) for r in records]


def rows_file(script, tmp_path, rows, generation):
    """The script's rows file of the dataset, written as the main flow writes it."""
    source = tmp_path / "input.csv"
    source.write_bytes(data_bytes(rows))
    numbered = tmp_path / "dataset.csv"
    script.add_line_numbers(str(source), str(numbered))
    path = tmp_path / ("rows.jsonl" if generation == 4 else "rows.parquet")
    script.write_rows(str(numbered), str(path), len(COLUMNS))
    return path


@pytest.mark.parametrize("generation", [4, 5, 6, 7])
@pytest.mark.parametrize("name, rows, keys, expected", CASES, ids=IDS)
def test_spark(spark, tmp_path, generation, name, rows, keys, expected):
    script = load_script(generation)
    path = rows_file(script, tmp_path, rows, generation)
    script.configure_spark(spark)
    if generation == 4:
        table = script.read_rows_spark(spark, str(path), len(COLUMNS))
    else:
        table = spark.read.parquet(str(path))
    df, problems = script.convert_rows_spark(table, CONFIG, [0, 1, 2, 3])
    assert problems == []
    find = script.find_duplicates if generation == 4 else script.find_duplicates_spark
    assert summary(find(df, tuples(keys))) == expected["typed"]


@pytest.mark.parametrize("generation", [5, 6, 7])
@pytest.mark.parametrize("name, rows, keys, expected", CASES, ids=IDS)
def test_pandas(tmp_path, generation, name, rows, keys, expected):
    script = load_script(generation)
    table = pq.read_table(rows_file(script, tmp_path, rows, generation))
    converted, problems = script.convert_rows_pyarrow(table, CONFIG, [0, 1, 2, 3])
    assert problems == []
    frame = script.key_frame_pandas(converted, tuples(keys), table.num_rows)
    assert summary(script.find_duplicates_pandas(frame, tuples(keys))) == expected["typed"]


@pytest.mark.parametrize("generation", [2, 3])
@pytest.mark.parametrize("name, rows, keys, expected", CASES, ids=IDS)
def test_one_pass(tmp_path, generation, name, rows, keys, expected):
    path = tmp_path / "dataset.csv"
    path.write_bytes(data_bytes(rows))
    script = load_script(generation)
    assert summary(script.find_duplicates(str(path), tuples(keys), COLUMNS)) == expected["after_first"]


@pytest.mark.parametrize("generation", [2, 3])
def test_one_pass_result_does_not_depend_on_file_size(tmp_path, generation):
    """pandas inferred the numbers of the first rows as integers and "5" in a later block of text
    as text, and missed the duplicate; read as the configured text, "5" repeats "5"."""
    rows = [(str(i), i, "x", 1) for i in range(300_000)] + [("abc", 1, "x", 1), ("5", 2, "x", 1)]
    path = tmp_path / "dataset.csv"
    path.write_bytes(csv_bytes(rows))
    found = load_script(generation).find_duplicates(str(path), tuples([[0]]), COLUMNS)
    assert summary(found) == (1, [(300_001, [0])])


@pytest.mark.parametrize("generation", [2, 3])
@pytest.mark.parametrize("content, expected", [
    (b"", (0, [])),
    (b"\n\n", (0, [])),
    # A ragged row (which the row validation refuses) has nulls where it lacks fields.
    (b"a,1,x,1\nb\na,2\n", (1, [(2, [0])])),
    # The byte-order mark is no part of the first key.
    (b"\xef\xbb\xbfa,1,x,1\na,2,y,1\n", (1, [(1, [0])])),
])  # fmt: skip
def test_one_pass_reads_any_input(tmp_path, generation, content, expected):
    path = tmp_path / "dataset.csv"
    path.write_bytes(content)
    found = load_script(generation).find_duplicates(str(path), tuples([[0]]), COLUMNS)
    assert summary(found) == expected


# A finite FLOAT beyond the 32-bit range does not convert (it would be stored as infinity); an
# infinity written as such does.
BEYOND_FLOAT_RANGE = [("a", 1, "x", "1e39"), ("b", 2, "y", "-1e39"), ("c", 3, "z", "3.4e38"),
                      ("d", 4, "w", "-inf"), ("e", 5, "v", " Infinity"), ("f", 6, "u", "1e400")]
BEYOND_FLOAT_PROBLEM = "3 value(s) of column 3 (f), the first in row 0, cannot be stored as FLOAT"


@pytest.mark.parametrize("generation", [4, 5, 6, 7])
def test_spark_refuses_floats_beyond_the_32_bit_range(spark, tmp_path, generation):
    script = load_script(generation)
    path = rows_file(script, tmp_path, BEYOND_FLOAT_RANGE, generation)
    script.configure_spark(spark)
    if generation == 4:
        table = script.read_rows_spark(spark, str(path), len(COLUMNS))
    else:
        table = spark.read.parquet(str(path))
    _, problems = script.convert_rows_spark(table, CONFIG, [3])
    assert problems == [BEYOND_FLOAT_PROBLEM]


@pytest.mark.parametrize("generation", [5, 6, 7])
def test_pandas_refuses_floats_beyond_the_32_bit_range(tmp_path, generation):
    script = load_script(generation)
    table = pq.read_table(rows_file(script, tmp_path, BEYOND_FLOAT_RANGE, generation))
    converted, problems = script.convert_rows_pyarrow(table, CONFIG, [3])
    assert problems == [BEYOND_FLOAT_PROBLEM]
    assert converted[3].to_pylist()[2:5] == [pytest.approx(3.4e38), float("-inf"), float("inf")]


@pytest.mark.parametrize("generation", [2, 3])
def test_one_pass_floats_beyond_the_32_bit_range_are_compared_as_text(tmp_path, generation):
    """Beyond the range, 1e39 and 2e39 would both be infinity and duplicates of "inf"."""
    path = tmp_path / "dataset.csv"
    path.write_bytes(b"a,1,x,1e39\nb,2,y,2e39\nc,3,z,inf\nd,4,w,1e39\n")
    found = load_script(generation).find_duplicates(str(path), tuples([[3]]), COLUMNS)
    assert summary(found) == (1, [(3, [3])])
