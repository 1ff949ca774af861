"""Merging of chunk reports (`merge_single`, `merge_result`) in every generation's validation
script."""

import json

import pytest

from pipeline_fixtures.fixtures import enclave  # noqa: F401
from pipeline_fixtures.pipeline import GENERATIONS, load_script, prepare_validation, validation_config


@pytest.fixture(params=GENERATIONS, ids=lambda g: f"v{g}", scope="module")
def script(request):
    return load_script(request.param)


def cell(row, column=0, **extra):
    return {"code": "INVALID_FORMAT", "location": {"row": row, "column": column}, **extra}


def chunk(columns=(), schema=(), table=(), outcome="PASSED", invalid=0, totals=None, **extra):
    """A chunk report; `columns` maps column numbers to their recorded errors. Totals are the
    record counts unless given in `totals` (keys: column numbers, "schema", "table")."""
    totals = totals or {}
    return {
        "version": "v0",
        "report": {
            "columns": [
                {"column": c, "recordedErrors": list(r), "numErrorsTotal": totals.get(c, len(r))}
                for c, r in dict(columns).items()
            ],
            "schema": {
                "recordedErrors": list(schema),
                "numErrorsTotal": totals.get("schema", len(schema)),
            },
            "table": {
                "recordedErrors": list(table),
                "numErrorsTotal": totals.get("table", len(table)),
            },
            "outcome": outcome,
            "numInvalidRowsTotal": invalid,
            **extra,
        },
    }


def merge(script, *chunks_with_offsets):
    merged = script.empty_report()
    for report, offset in chunks_with_offsets:
        script.merge_single(merged, report, offset)
    return merged["report"]


def test_cell_errors_capped_at_499_over_all_columns(script):
    first = chunk({0: [cell(r) for r in range(600)]}, outcome="FAILED", invalid=600)
    second = chunk({1: [cell(r, 1) for r in range(5)], 0: [cell(0)]}, outcome="FAILED", invalid=5)
    merged = merge(script, (first, 0), (second, 600))
    assert [e["column"] for e in merged["columns"]] == [0, 1]
    assert merged["columns"][0]["numErrorsTotal"] == 601
    assert [e["location"]["row"] for e in merged["columns"][0]["recordedErrors"]] == list(range(499))
    assert merged["columns"][1] == {"column": 1, "recordedErrors": [], "numErrorsTotal": 5}
    assert merged["numInvalidRowsTotal"] == 605


def test_cell_cap_is_shared_between_columns(script):
    report = chunk({0: [cell(r) for r in range(300)], 1: [cell(r, 1) for r in range(300)]})
    merged = merge(script, (report, 10))
    assert [len(e["recordedErrors"]) for e in merged["columns"]] == [300, 199]
    assert merged["columns"][1]["recordedErrors"][0] == cell(10, 1)
    assert [e["numErrorsTotal"] for e in merged["columns"]] == [300, 300]


def test_rows_are_offset_and_other_record_members_kept(script):
    first = chunk({2: [cell(3, 2, value="x")]}, schema=[{"code": "WRONG", "row": 1, "numColumns": 4}])
    second = chunk({2: [cell(0, 2, value="y")]}, schema=[{"code": "WRONG", "row": 0, "numColumns": 1}])
    merged = merge(script, (first, 0), (second, 7))
    assert merged["columns"][0]["recordedErrors"] == [cell(3, 2, value="x"), cell(7, 2, value="y")]
    assert merged["schema"]["recordedErrors"] == [
        {"code": "WRONG", "row": 1, "numColumns": 4},
        {"code": "WRONG", "row": 7, "numColumns": 1},
    ]


def test_schema_and_table_errors_capped_table_rows_unchanged(script):
    schema = [{"code": "S", "row": r} for r in range(450)]
    table = [{"code": "T", "numRows": r} for r in range(450)]
    first = chunk(schema=schema, table=table, totals={"schema": 460, "table": 450})
    second = chunk(schema=schema[:100], table=table[:100])
    merged = merge(script, (first, 0), (second, 1000))
    assert len(merged["schema"]["recordedErrors"]) == 499
    assert merged["schema"]["recordedErrors"][450] == {"code": "S", "row": 1000}
    assert merged["schema"]["numErrorsTotal"] == 560
    assert merged["table"]["recordedErrors"] == table + table[:49]
    assert merged["table"]["numErrorsTotal"] == 550


@pytest.mark.parametrize(
    "outcomes, expected",
    [
        (["PASSED", "PASSED"], "PASSED"),
        (["PASSED", "FAILED", "PASSED"], "FAILED"),
        (["FAILED", "PASSED"], "FAILED"),
    ],
)
def test_outcome_passes_only_when_every_chunk_passed(script, outcomes, expected):
    merged = merge(script, *[(chunk(outcome=o, invalid=2), 0) for o in outcomes])
    assert merged["outcome"] == expected
    assert merged["numInvalidRowsTotal"] == 2 * len(outcomes)


def test_merged_report_keeps_only_its_own_members(script):
    report = chunk({0: [cell(1)]}, numRowsTotal=12, statistics={"x": 1})
    report["report"]["columns"][0]["name"] = "id"
    report["extra"] = True
    merged = script.merge_single(script.empty_report(), report, 0)
    assert list(merged) == ["version", "report"]
    assert merged["version"] == "v0"
    assert list(merged["report"]) == ["columns", "schema", "table", "outcome", "numInvalidRowsTotal"]
    assert list(merged["report"]["columns"][0]) == ["column", "recordedErrors", "numErrorsTotal"]


MERGE_RESULT = (
    "import sys; sys.path.insert(0, '/input'); from run_validation import merge_result; merge_result()"
)


@pytest.mark.parametrize("generation", GENERATIONS)
def test_merge_result_merges_in_chunk_order_and_resumes(enclave, generation):
    """Chunks merge strictly in order: a chunk whose line count is not there yet stops the merge,
    and a later call resumes there with the row offset of the chunks before it."""
    prepare_validation(enclave, generation, validation_config([]), None)
    reports = {
        n: chunk({0: [cell(0)]}, outcome="FAILED" if n == 2 else "PASSED", invalid=1) for n in (1, 2, 3)
    }
    row_counts = {1: 5, 2: 4, 3: 6}

    def arrive(n, with_types):
        enclave.write(f"/tmp/output_{n}.json", json.dumps(reports[n]))
        enclave.write(f"/tmp/row_count_{n}", f"{row_counts[n]}\n")
        if with_types:
            enclave.write(f"/tmp/types_{n}", f"types of chunk {n}")

    arrive(1, True)
    arrive(3, False)
    assert enclave.run(["python3", "-c", MERGE_RESULT, "3"]).status == 0
    assert enclave.path("/tmp/merge_low_watermark").read_text() == "1"
    assert enclave.path("/tmp/merge_row_offset").read_text() == "5"
    assert not enclave.path("/tmp/output_1.json").exists()
    assert enclave.path("/tmp/output_3.json").exists()

    arrive(2, True)
    assert enclave.run(["python3", "-c", MERGE_RESULT, "3"]).status == 0
    assert enclave.path("/tmp/merge_low_watermark").read_text() == "3"
    assert enclave.path("/tmp/merge_row_offset").read_text() == "15"
    merged = json.loads(enclave.path("/tmp/merge_current").read_text())["report"]
    assert [e["location"]["row"] for e in merged["columns"][0]["recordedErrors"]] == [0, 5, 9]
    assert merged["outcome"] == "FAILED"
    assert merged["numInvalidRowsTotal"] == 3
    # The types file of the last merged chunk that had one.
    assert enclave.path("/tmp/merge_types").read_text() == "types of chunk 2"
    assert sorted(p.name for p in enclave.path("/tmp").iterdir()) == [
        "merge_current", "merge_low_watermark", "merge_row_offset", "merge_types"
    ]  # fmt: skip
