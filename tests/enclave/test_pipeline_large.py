"""A dataset above the 64 MiB chunk size through the whole validation command: the input is cut
into chunks, validated in parallel and the chunk reports merged with rows of the whole file."""

import hashlib
import json

import pytest

from pipeline_fixtures.fixtures import enclave  # noqa: F401
from pipeline_fixtures.pipeline import column, prepare_validation, validation_command, validation_config

ROWS = 360_000  # about 70 MB, two chunks
BAD_ROWS = (7, ROWS - 5)  # a null name in each chunk
REPEATED_ID = (10, ROWS - 3)  # row ROWS - 3 repeats the id of row 10
CONFIG = validation_config(
    [column("id", "INTEGER"), column("name"), column("score", "FLOAT", allow_null=True), column("pad")],
    unique_keys=[[0]],
)


@pytest.fixture(scope="module")
def large_inputs(tmp_path_factory):
    """The large dataset with and without its two invalid rows."""
    directory = tmp_path_factory.mktemp("large")
    pad = "x" * 170
    paths = {}
    for with_bad_rows in (True, False):
        paths[with_bad_rows] = directory / f"input-{with_bad_rows}.csv"
        with open(paths[with_bad_rows], "w") as f:
            for i in range(ROWS):
                row_id = REPEATED_ID[0] if i == REPEATED_ID[1] else i
                name = "" if with_bad_rows and i in BAD_ROWS else f"name{i}"
                f.write(f"{row_id},{name},{i % 1000 / 4},{pad}\n")
        assert paths[with_bad_rows].stat().st_size > 67_108_864
    return paths


def digest(data: bytes) -> bytes:
    return hashlib.sha256(data).digest()


@pytest.mark.parametrize("generation, with_bad_rows", [(2, True), (7, True), (7, False)])
def test_large_input_is_validated_in_chunks(enclave, large_inputs, generation, with_bad_rows):
    enclave.set_memory_limit(str(2 * 1024**3))
    data = large_inputs[with_bad_rows].read_bytes()
    prepare_validation(enclave, generation, CONFIG, data)
    run = enclave.run(validation_command(generation), timeout=600)
    assert run.status == 0, run.log
    assert "Parallelism is " in run.log

    report = json.loads(enclave.path("/output/validation-report.json").read_text())
    assert report["version"] == "v0"
    body = report["report"]
    assert list(body)[:5] == ["columns", "schema", "table", "outcome", "numInvalidRowsTotal"]
    recorded = [e["location"]["row"] for e in body["columns"][1]["recordedErrors"]]
    assert recorded == (list(BAD_ROWS) if with_bad_rows else [])
    assert body["numInvalidRowsTotal"] == len(recorded)
    assert body["outcome"] == "FAILED"

    output = enclave.path("/output/dataset.csv")
    if generation == 7 and with_bad_rows:
        assert "uniqueness" not in body
        assert not output.exists()
    else:
        first_only = generation == 2
        rows = REPEATED_ID[1:] if first_only else REPEATED_ID
        records = [{"code": "DUPLICATE_KEY", "location": {"row": r, "columns": [0]}} for r in rows]
        assert body["uniqueness"] == {"recordedErrors": records, "numErrorsTotal": len(rows)}
        assert digest(output.read_bytes()) == digest(data)
    assert list(enclave.path("/scratch").iterdir()) == []
    enclave.reset_output()  # some 140 MB less left behind
