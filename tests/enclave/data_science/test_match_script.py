"""The match node's two containers run for real: the matching script on table directories and CSV
files, then the filter script on its output, with the mounts and commands the compiler gives them."""

import csv
import json

import pytest

from ds_enclave import MATCH, MATCH_FILTER, read_table, sql, table_dir

INT, STR = sql.INT64, sql.STRING


def var(reference):
    return {"var": reference}


def eq(left, right):
    return {"==": [var(left), var(right)]}


def config(query, paths=("Left", "Right")):
    return json.dumps({"query": query, "round": 100, "epsilon": 1, "sensitivity": 10,
                       "dependency_paths": list(paths)}, separators=(",", ":"))


def run_match(script_enclave, inputs, query, paths=None, raw_config=None):
    """Runs the match container: the inputs under their names, the settings, the script."""
    mounts = dict(inputs)
    mounts["matching_node_config.json"] = raw_config if raw_config is not None else config(
        query, paths if paths is not None else list(inputs))
    mounts["match.py"] = MATCH
    return script_enclave.run_node(["python3", "/input/match.py"], mounts)


def read_csv(path):
    with open(path, newline="") as source:
        return list(csv.reader(source))


@pytest.fixture
def people(tmp_path):
    """Two tables sharing the columns id and name; Right has a second key email."""
    left = table_dir(tmp_path / "Left", [("id", INT), ("name", STR), ("age", INT)],
                     [(1, "ann", 30), (2, "bob", None), (3, "cy", 41), (None, "dee", 52)])
    right = table_dir(tmp_path / "Right", [("id", INT), ("name", STR), ("email", STR)],
                      [(3, "Cy", "c@x"), (1, "Ann", "a@x"), (9, "Zed", "z@x")])
    return {"Left": left, "Right": right}


def test_equality_join_writes_result_schema_and_statistics(script_enclave, people):
    run = run_match(script_enclave, people, eq("left.id", "right.id"))
    assert run.status == 0, run.log
    out = script_enclave.output

    assert sorted(p.name for p in out.iterdir()) == [
        "dataset.csv", "left_statistics.csv", "results_statistics.csv", "right_statistics.csv", "types"]
    schema, rows = read_table(out)
    # Names in both inputs carry their lower-cased table name; the others keep theirs.
    assert schema == [("id_left", INT), ("name_left", STR), ("age", INT),
                      ("id_right", INT), ("name_right", STR), ("email", STR)]
    assert rows == [["1", "ann", "30", "1", "Ann", "a@x"], ["3", "cy", "41", "3", "Cy", "c@x"]]

    assert read_csv(out / "left_statistics.csv") == [
        ["", "Number of rows", "4"],
        ["id", "Number of unique keys", "3"],
        ["id", "Number of keys without NULLs", "3"],
        ["Compound Key 1 (id)", "Number of compound keys without NULLs", "3"],
    ]
    assert read_csv(out / "right_statistics.csv")[0] == ["", "Number of rows", "3"]

    results = read_csv(out / "results_statistics.csv")
    assert [row[:2] for row in results] == [
        ["", "Approx. number of rows"],
        ["Group 1 (id=id)", "Approx. number of result rows matched by this condition"],
    ]
    assert all(int(row[2]) % 100 == 0 for row in results)


def test_no_match_gives_an_empty_table(script_enclave, people):
    run = run_match(script_enclave, people, eq("left.name", "right.name"))  # names differ in case
    assert run.status == 0, run.log
    schema, rows = read_table(script_enclave.output)
    assert (len(schema), rows) == (6, [])
    assert [row[0] for row in read_csv(script_enclave.output / "results_statistics.csv")] == [
        "", "Group 1 (name=name)"]


def test_missing_integers_become_zero_in_result(script_enclave, people, tmp_path):
    keys = table_dir(tmp_path / "Keys", [("key", STR)], [("bob",), ("dee",)])
    run = run_match(script_enclave, {"Left": people["Left"], "Keys": keys}, eq("left.name", "keys.key"))
    assert run.status == 0, run.log
    schema, rows = read_table(script_enclave.output)
    assert schema == [("id", INT), ("name", STR), ("age", INT), ("key", STR)]
    assert rows == [["2", "bob", "0", "bob"], ["0", "dee", "52", "dee"]]


def test_csv_files_and_table_directories_join_on_text_values(script_enclave, tmp_path):
    """A plain CSV file is all text; an integer key of a table still matches its decimal text."""
    crm = tmp_path / "crm.csv"
    crm.write_text("customer,mail,segment\n007,x@y,gold\n12,q@y,\n5,,silver\n")
    orders = table_dir(tmp_path / "Orders", [("customer_id", INT), ("total", STR)],
                       [(12, "9.5"), (5, "1.25"), (7, "3")])
    run = run_match(script_enclave, {"CRM.csv": crm, "Orders": orders},
                    eq("crm.customer", "orders.customer_id"))
    assert run.status == 0, run.log
    schema, rows = read_table(script_enclave.output)
    assert schema == [("customer", STR), ("mail", STR), ("segment", STR),
                      ("customer_id", INT), ("total", STR)]
    # "007" is not the text of 7; empty texts stay empty.
    assert rows == [["12", "q@y", "", "12", "9.5"], ["5", "", "silver", "5", "1.25"]]
    assert (script_enclave.output / "crm.csv_statistics.csv").exists()


def test_or_matches_in_waterfall_order(script_enclave, tmp_path):
    """A row pair matched by the first condition is not matched again; a row whose first key is
    missing still matches on the second condition."""
    a = table_dir(tmp_path / "A", [("id", STR), ("email", STR), ("tag", STR)],
                  [("1", "a@x", "a1"), ("", "b@x", "a2"), ("3", "c@x", "a3"), ("4", "d@x", "a4")])
    b = table_dir(tmp_path / "B", [("uid", STR), ("mail", STR), ("tag", STR)],
                  [("1", "a@x", "b1"), ("2", "b@x", "b2"), ("", "d@x", "b4"), ("30", "c@x", "b3")])
    query = {"or": [eq("a.id", "b.uid"), eq("a.email", "b.mail")]}
    run = run_match(script_enclave, {"A": a, "B": b}, query)
    assert run.status == 0, run.log
    schema, rows = read_table(script_enclave.output)
    assert [name for name, _ in schema] == ["id", "email", "tag_a", "uid", "mail", "tag_b"]
    assert sorted(row[2] + row[5] for row in rows) == ["a1b1", "a2b2", "a3b3", "a4b4"]
    assert rows[0][2:] == ["a1", "1", "a@x", "b1"]  # the first group's match comes first

    results = read_csv(script_enclave.output / "results_statistics.csv")
    assert [row[0] for row in results] == ["", "Group 1 (id=uid)", "Group 2 (email=mail)"]
    assert read_csv(script_enclave.output / "a_statistics.csv") == [
        ["", "Number of rows", "4"],
        ["id", "Number of unique keys", "3"],
        ["id", "Number of keys without NULLs", "3"],
        ["email", "Number of unique keys", "4"],
        ["email", "Number of keys without NULLs", "4"],
        ["Compound Key 1 (id)", "Number of compound keys without NULLs", "3"],
        ["Compound Key 2 (email)", "Number of compound keys without NULLs", "4"],
    ]


def test_and_joins_on_compound_keys(script_enclave, tmp_path):
    """Nested "and" conditions form one compound key; a row missing any key value is unmatched."""
    a = table_dir(tmp_path / "A", [("first", STR), ("last", STR), ("zip", STR)],
                  [("ann", "lee", "10"), ("ann", "kim", "10"), ("bo", "lee", "")])
    b = table_dir(tmp_path / "B", [("f", STR), ("l", STR), ("z", STR)],
                  [("ann", "kim", "10"), ("ann", "lee", "11"), ("bo", "lee", "")])
    query = {"and": [eq("a.first", "b.f"), {"and": [eq("a.last", "b.l"), eq("a.zip", "b.z")]}]}
    run = run_match(script_enclave, {"A": a, "B": b}, query)
    assert run.status == 0, run.log
    _, rows = read_table(script_enclave.output)
    assert rows == [["ann", "kim", "10", "ann", "kim", "10"]]
    results = read_csv(script_enclave.output / "results_statistics.csv")
    assert results[1][0] == "Group 1 (first=f AND last=l AND zip=z)"
    assert read_csv(script_enclave.output / "b_statistics.csv")[-1] == [
        "Compound Key 1 (f,l,z)", "Number of compound keys without NULLs", "2"]


@pytest.mark.parametrize("left_rows, query, message", [
    ([("1", "x"), ("1", "y")], eq("left.id", "right.id"),
     "Table Left, Group (id) included non-unique values."),
    ([("1", "x"), ("1", "x")], {"and": [eq("left.id", "right.id"), eq("left.v", "right.v")]},
     "Table Left, Group (id,v) included non-unique values."),
    ([("", "x"), ("", "y")], eq("left.id", "right.id"), "Table Left, Group (id) has no unique values"),
    ([("1", "x"), ("", "x")], {"or": [eq("left.id", "right.id"), eq("left.v", "right.v")]},
     "Table Left, Group (v) included non-unique values."),
    ([("1", "x")], {"!=": [var("left.id"), var("right.id")]}, "Unsupported operation !="),
    ([("1", "x")], {"or": [{"or": [eq("left.id", "right.id")]}]}, "Unsupported operation or"),
    ([("1", "x")], {"and": [var("left.id")]}, "Unsupported operation var"),
])
def test_user_errors_are_reported_safely(script_enclave, tmp_path, left_rows, query, message):
    left = table_dir(tmp_path / "Left", [("id", STR), ("v", STR)], left_rows)
    right = table_dir(tmp_path / "Right", [("id", STR), ("v", STR)], [("1", "x"), ("2", "y")])
    run = run_match(script_enclave, {"Left": left, "Right": right}, query)
    assert run.status == 1
    assert run.log.strip() == "Error: " + message
    assert not (script_enclave.output / "dataset.csv").exists()


def test_duplicates_are_checked_in_the_second_input_too(script_enclave, tmp_path):
    left = table_dir(tmp_path / "Left", [("id", INT)], [(1,), (2,)])
    right = table_dir(tmp_path / "Right", [("id", INT)], [(1,), (1,), (None,)])
    run = run_match(script_enclave, {"Left": left, "Right": right}, eq("left.id", "right.id"))
    assert run.log.strip() == "Error: Table Right, Group (id) included non-unique values."


def test_unreadable_settings(script_enclave, people):
    run = run_match(script_enclave, people, None, raw_config="{not json")
    assert (run.status, run.log.strip()) == (1, "Error: Failed to parse JSON config for Match node")


@pytest.mark.parametrize("paths, query, reason", [
    (["Left"], eq("left.id", "right.id"), "exactly two inputs, got 1"),
    (["Left", "Right", "Left"], eq("left.id", "right.id"), "exactly two inputs, got 3"),
    (["Left", "Absent"], eq("left.id", "absent.id"), "'Absent' does not exist"),
    (["Left", "../etc/passwd"], eq("left.id", "passwd.id"), "lies outside /input"),
    (["Left", "Left"], eq("left.id", "left.id"), "both inputs have the table name 'left'"),
    (["Left", "Right"], eq("left", "right.id"), "'left' names no column"),
])
def test_internal_errors_keep_details_out_of_the_message(script_enclave, people, paths, query, reason):
    """Bad settings end the script as internal errors: no safe message, no result."""
    run = run_match(script_enclave, people, query, paths=paths)
    assert run.status == 1
    assert run.log.startswith("Internal error"), run.log
    assert reason in run.log
    assert not any(line.startswith("Error: ") for line in run.log.splitlines())
    assert not (script_enclave.output / "dataset.csv").exists()


def test_empty_inputs_write_only_the_result_schema(script_enclave, tmp_path):
    left = table_dir(tmp_path / "Left", [("id", INT), ("name", STR)], [])
    right = table_dir(tmp_path / "Right", [("id", INT), ("score", sql.FLOAT64)], [])
    run = run_match(script_enclave, {"Left": left, "Right": right}, eq("left.id", "right.id"))
    assert run.status == 0, run.log
    out = script_enclave.output
    assert sorted(p.name for p in out.iterdir()) == ["dataset.csv", "types"]
    assert (out / "dataset.csv").read_bytes() == b""
    schema, _ = read_table(out)
    # The float column of a table directory is read as text, like every non-integer column.
    assert schema == [("id_left", INT), ("name", STR), ("id_right", INT), ("score", STR)]


def test_empty_file_and_empty_table(script_enclave, tmp_path):
    empty = tmp_path / "empty.csv"
    empty.write_bytes(b"")
    right = table_dir(tmp_path / "Right", [("id", INT)], [])
    run = run_match(script_enclave, {"Upload": empty, "Right": right}, eq("upload.id", "right.id"))
    assert run.status == 0, run.log
    assert read_table(script_enclave.output) == ([("id", INT)], [])



def test_filter_publishes_everything_but_the_joined_rows(script_enclave, people, tmp_path):
    run = run_match(script_enclave, people, eq("left.id", "right.id"))
    assert run.status == 0, run.log
    match_output = script_enclave.keep_output("match")
    (match_output / "nested").mkdir()
    (match_output / "nested" / "dataset.csv").write_text("1\n")
    (match_output / "nested" / "notes.txt").write_text("kept\n")

    run = script_enclave.run_node(["python3", "/input/match_filter.py"],
                                  {"match_results": match_output, "match_filter.py": MATCH_FILTER})
    assert run.status == 0, run.log
    published = sorted(str(p.relative_to(script_enclave.output)) for p in script_enclave.output.rglob("*"))
    assert published == ["left_statistics.csv", "nested", "nested/notes.txt", "results_statistics.csv",
                         "right_statistics.csv", "types"]
    assert (script_enclave.output / "types").read_bytes() == (match_output / "types").read_bytes()


def test_noisy_counts(script_enclave):
    """The published counts: two-sided geometric noise with p = 1 - e^-0.1, then rounded to the
    nearest multiple of 100 with halves to even."""
    probe = """
import collections, json, sys
sys.path.insert(0, "/input")
import match
noisy = match.Noise({"round": 100, "epsilon": 1, "sensitivity": 10})
draws = {str(v): collections.Counter(noisy(v) for _ in range(4000)) for v in (0, 1000, 1050)}

class Fixed:  # geometric draws of 7 and 7: no noise
    def geometric(self, p):
        return 7
noisy.rng = Fixed()
exact = [noisy(v) for v in (149, 150, 151, 250, 350, -50)]
print(json.dumps({"p": noisy.p, "draws": draws, "exact": exact}))
"""
    run = script_enclave.run_node(["python3", "-c", probe], {"match.py": MATCH})
    assert run.status == 0, run.log
    result = json.loads(run.log)
    assert result["p"] == pytest.approx(0.0951626, abs=1e-6)
    assert result["exact"] == [100, 200, 200, 200, 400, 0]
    draws = {v: {int(k): n for k, n in counts.items()} for v, counts in result["draws"].items()}
    assert all(value % 100 == 0 for counts in draws.values() for value in counts)
    assert draws["1000"].get(1000, 0) > 0.95 * 4000
    assert 0.35 * 4000 < draws["1050"].get(1000, 0) < 0.65 * 4000
    assert 0.35 * 4000 < draws["1050"].get(1100, 0) < 0.65 * 4000
    # Noise is symmetric: 0 is published as -100 about as often as 100.
    assert abs(draws["0"].get(100, 0) - draws["0"].get(-100, 0)) < 0.05 * 4000


@pytest.fixture
def user_error_inputs(tmp_path):
    """Inputs that are wrong in ways the room's users can fix, by name."""
    empty = tmp_path / "Empty.csv"
    empty.write_bytes(b"")
    return {
        "Empty.csv": empty,
        "Rows": table_dir(tmp_path / "Rows", [("id", INT), ("v", STR)], [(1, "x"), (2, "y")]),
        "NoRows": table_dir(tmp_path / "NoRows", [("id", INT)], []),
        "B": table_dir(tmp_path / "B", [("id", INT), ("bid", STR)], [(1, "p"), (2, "q")]),
        "A": table_dir(tmp_path / "A", [("id", INT), ("id_b", STR), ("aid", STR)],
                       [(1, "s", "p"), (3, "t", "r")]),
        "Big": table_dir(tmp_path / "Big", [("id", INT)], [(1,), (2**63,)]),
        "Small": table_dir(tmp_path / "Small", [("id", INT)], [(-(2**63),), (2**63 - 1,)]),
        "Text": table_dir(tmp_path / "Text", [("id", INT)], [(1,), ("1.5",)]),
    }


@pytest.mark.parametrize("paths, query, message", [
    # One empty input against a non-empty one: no dry run, and no key to match on.
    (["Empty.csv", "Rows"], eq("empty.id", "rows.id"), "Table Empty.csv, Group (id) has no unique values"),
    (["Rows", "Empty.csv"], eq("rows.id", "empty.id"), "Table Empty.csv, Group (id) has no unique values"),
    (["Rows", "NoRows"], eq("rows.id", "norows.id"), "Table NoRows, Group (id) has no unique values"),
    # The renamed "id" of table b would take the name of A's own column "id_b".
    (["A", "B"], eq("a.aid", "b.bid"),
     "The result would have two columns named id_b (column id_b of table A and column id of table B):"
     " rename one of them"),
    (["Big", "Rows"], eq("big.id", "rows.id"),
     "Table Big, column id holds a value outside the 64-bit integer range"),
    (["Text", "Rows"], eq("text.id", "rows.id"), "Table Text, column id holds a value that is not an integer"),
    # The first operand names a column of the first input: a query written right to left names
    # columns the inputs lack.
    (["Rows", "B"], {"and": [eq("b.bid", "rows.v")]},
     "Table Rows has no column bid: in each == the first operand names a column of table Rows and"
     " the second operand a column of table B"),
    (["Rows", "B"], {"or": [eq("rows.id", "b.id"), eq("rows.x", "b.y")]},
     "Table Rows has no column x: in each == the first operand names a column of table Rows and the"
     " second operand a column of table B"),
])
def test_input_errors_are_user_errors(script_enclave, user_error_inputs, paths, query, message):
    run = run_match(script_enclave, {p: user_error_inputs[p] for p in paths}, query, paths=paths)
    assert (run.status, run.log.strip()) == (1, "Error: " + message)
    assert list(script_enclave.output.iterdir()) == []


def test_64_bit_integers_at_both_ends_are_kept(script_enclave, user_error_inputs):
    run = run_match(script_enclave, {p: user_error_inputs[p] for p in ("Small", "Rows")},
                    eq("small.id", "rows.id"))
    assert run.status == 0, run.log
    assert read_table(script_enclave.output) == (
        [("id_small", INT), ("id_rows", INT), ("v", STR)], [])
    assert read_csv(script_enclave.output / "small_statistics.csv")[1] == ["id", "Number of unique keys", "2"]
