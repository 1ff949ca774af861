"""Uniqueness checks of the validation scripts, called in-process on small datasets: the Spark
check of generations 4 to 7 (one shared local session), the text-valued pandas check of
generations 5 to 7 and the type-inferring pandas check of generations 2 and 3."""

import pytest

from pipeline_fixtures.fixtures import spark  # noqa: F401

pytestmark = pytest.mark.filterwarnings("ignore:PySpark does not yet fully support pandas:FutureWarning")
from pipeline_fixtures.pipeline import column, csv_bytes, load_script, validation_config

COLUMNS = [column("key", allow_null=True), column("n", "INTEGER"), column("v")]
CONFIG = validation_config(COLUMNS)["config"]

# (name, rows, key tuples, expected by semantics: (total, recorded (row, columns)))
#   typed: every occurrence, values typed by the configuration (Spark, generations 4 to 7)
#   text: every occurrence, values as text (pandas, generations 5 to 7)
#   inferred: occurrences after the first, values as pandas infers them (generations 2 and 3)
CASES = [
    (
        "typed-integers",
        [("a", "7", "x"), ("b", "007", "y"), ("c", "8", "z")],
        [[1]],
        {"typed": (2, [(0, [1]), (1, [1])]), "text": (0, []), "inferred": (1, [(1, [1])])},
    ),
    (
        "empty-keys-are-one-key",
        [("", 1, "x"), ("a", 2, "y"), ("", 3, "z")],
        [[0]],
        {
            "typed": (2, [(0, [0]), (2, [0])]),
            "text": (2, [(0, [0]), (2, [0])]),
            "inferred": (1, [(2, [0])]),
        },
    ),
    (
        "first-ten-by-row",
        [("k", i, "x") for i in range(12)] + [("m", 12, "x"), ("m", 13, "x")],
        [[0]],
        {
            "typed": (14, [(r, [0]) for r in range(10)]),
            "text": (14, [(r, [0]) for r in range(10)]),
            "inferred": (12, [(r, [0]) for r in range(1, 11)]),
        },
    ),
    (
        "tuples-in-order-counted-each",
        [("a", 1, "x"), ("a", 1, "y"), ("b", 2, "x")],
        [[0, 1], [2], [1, 2]],
        {
            "typed": (4, [(0, [0, 1]), (1, [0, 1]), (0, [2]), (2, [2])]),
            "text": (4, [(0, [0, 1]), (1, [0, 1]), (0, [2]), (2, [2])]),
            "inferred": (2, [(1, [0, 1]), (2, [2])]),
        },
    ),
    (
        "empty-tuple-shared-by-all-rows",
        [("a", 1, "x"), ("b", 2, "y"), ("c", 3, "z")],
        [[]],
        {"typed": (3, [(0, []), (1, []), (2, [])]), "text": (3, [(0, []), (1, []), (2, [])]),
         "inferred": (2, [(1, []), (2, [])])},
    ),  # fmt: skip
]
IDS = [case[0] for case in CASES]


def numbered(rows):
    lines = csv_bytes(rows).splitlines(keepends=True)
    return b"".join(b"%d,%s" % (i, line) for i, line in enumerate(lines))


def tuples(keys):
    return [{"columns": key} for key in keys]


def summary(result):
    records, total = result
    assert {r["code"] for r in records} <= {"DUPLICATE_KEY"}
    return total, [(r["location"]["row"], r["location"]["columns"]) for r in records]


@pytest.mark.parametrize("generation", [4, 5, 6, 7])
@pytest.mark.parametrize("name, rows, keys, expected", CASES, ids=IDS)
def test_spark(spark, tmp_path, generation, name, rows, keys, expected):
    script = load_script(generation)
    path = tmp_path / "dataset.csv"
    path.write_bytes(numbered(rows))
    df = script.read_numbered_dataset_spark(spark, str(path), CONFIG)
    find = script.find_duplicates if generation == 4 else script.find_duplicates_spark
    assert summary(find(df, tuples(keys))) == expected["typed"]


@pytest.mark.parametrize("generation", [5, 6, 7])
@pytest.mark.parametrize("name, rows, keys, expected", CASES, ids=IDS)
def test_pandas_text(tmp_path, generation, name, rows, keys, expected):
    script = load_script(generation)
    path = tmp_path / "dataset.csv"
    path.write_bytes(numbered(rows))
    df = script.read_numbered_dataset_pandas(str(path))
    assert summary(script.find_duplicates_pandas(df, tuples(keys))) == expected["text"]


@pytest.mark.parametrize("generation", [2, 3])
@pytest.mark.parametrize("name, rows, keys, expected", CASES, ids=IDS)
def test_pandas_inferred(tmp_path, generation, name, rows, keys, expected):
    path = tmp_path / "dataset.csv"
    path.write_bytes(csv_bytes(rows))
    script = load_script(generation)
    assert summary(script.find_duplicates(str(path), tuples(keys))) == expected["inferred"]


@pytest.mark.parametrize("content", [b"", b"\n\n"])
def test_generation_2_input_without_rows_has_no_duplicates(tmp_path, content):
    path = tmp_path / "dataset.csv"
    path.write_bytes(content)
    assert load_script(2).find_duplicates(str(path), tuples([[0]])) == ([], 0)
