"""The chunked row validation ("/tmp/run.sh", "/tmp/filter.sh", "/tmp/merge.sh") of every
generation, run in an enclave with small chunk sizes so that small inputs cross many chunks."""

import importlib.util
import io
import json
import re

import pytest

from pipeline_fixtures.enclave import CGROUP_V1_UNLIMITED, FIXTURES, GIB, MACHINE
from pipeline_fixtures.fixtures import enclave  # noqa: F401
from pipeline_fixtures.pipeline import (
    GENERATION,
    GENERATIONS,
    column,
    prepare_validation,
    validation_config,
)

_spec = importlib.util.spec_from_file_location("standin_validate", FIXTURES / "validate.py")
standin = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(standin)

CONFIG = validation_config(
    [column("id", "INTEGER"), column("name"), column("score", "FLOAT", allow_null=True)]
)


def dataset(rows: int, bad_every: int = 7) -> bytes:
    """Rows of about twenty bytes; every `bad_every`-th row has a null name, every 11th a bad score."""
    lines = []
    for i in range(rows):
        name = "" if i % bad_every == 3 else f"name{i:04d}"
        score = "x" if i % 11 == 5 else f"{i / 4}"
        lines.append(f"{i},{name},{score}\n")
    return "".join(lines).encode()


def pipeline_input(generation: int, data: bytes) -> bytes:
    """What run.sh receives: the dataset itself, or its numbered copy."""
    if not GENERATION[generation].numbered:
        return data
    return b"".join(b"%d,%s\n" % (i, line) for i, line in enumerate(data.splitlines()))


def split_sizes(data: bytes, chunk_size: int) -> list[int]:
    """Line counts of the chunks of `split -C chunk_size` (lines shorter than a chunk)."""
    counts, size = [], chunk_size
    for line in data.splitlines(keepends=True):
        if size + len(line) > chunk_size:
            counts.append(0)
            size = 0
        counts[-1] += 1
        size += len(line)
    return counts


def expected_report(data: bytes) -> dict:
    """The stand-in's report of the whole dataset in one run, without its own extra member."""
    report, _ = standin.validate(CONFIG["config"], standin.csv.reader(io.StringIO(data.decode())))
    del report["report"]["numRowsTotal"]
    return report


def run_pipeline(enclave, generation, data, chunk_size, program="/bin/validate", env=None, timeout=120):
    prepare_validation(enclave, generation, CONFIG, None)
    enclave.write("/scratch/input.csv", pipeline_input(generation, data))
    script = (
        "set -e; cd /input; "
        "python3 -c 'import run_validation; run_validation.write_pipeline_scripts()'; "
        f"exec bash /tmp/run.sh {program} /input/validation_config /scratch/input.csv "
        f"/output/validation-report.json /output/types {chunk_size} /input/run_validation.py"
    )
    return enclave.run(["bash", "-c", script], env=env, timeout=timeout)


def output_report(enclave):
    return json.loads(enclave.path("/output/validation-report.json").read_text())


@pytest.mark.parametrize("generation", GENERATIONS)
def test_chunks_merge_into_the_report_of_the_whole_file(enclave, generation):
    data = dataset(60)
    run = run_pipeline(enclave, generation, data, chunk_size=150)
    assert run.status == 0, run.log
    chunks = split_sizes(pipeline_input(generation, data), 150)
    assert len(chunks) > 5
    assert enclave.path("/tmp/chunk_count").read_text() == str(len(chunks))
    assert output_report(enclave) == expected_report(data)
    # The kept types file is the last chunk's.
    assert json.loads(enclave.path("/output/types").read_text())["numRows"] == chunks[-1]
    assert re.search(r"^Parallelism is \d+$", run.log, re.M)
    leftovers = {p.name for p in enclave.path("/tmp").iterdir()} - {"run.sh", "filter.sh", "merge.sh"}
    assert leftovers <= {"task", "result", "chunk_count", "merge_low_watermark", "merge_row_offset"}


@pytest.mark.parametrize("generation", GENERATIONS)
def test_merge_follows_chunk_order_not_completion_order(enclave, generation):
    """Chunk 2 finishes last; the rows of chunk 3 are still offset by chunks 1 and 2. Chunk 2 waits
    until every other chunk is done, so the order does not depend on the machine's speed; the
    pipeline is given three worker slots whatever the machine's core count (`nproc` follows
    OMP_NUM_THREADS)."""
    lines = dataset(15).splitlines(keepends=True)
    lines[6] = b"6,slow,1.5\n"
    lines[13] = b"13,,1.5\n"
    data = b"".join(lines)
    chunk_size = len(pipeline_input(generation, data)) // 3 + 2
    chunks = split_sizes(pipeline_input(generation, data), chunk_size)
    first, second, *_ = chunks
    assert first <= 6 < first + second <= 13  # "slow" in chunk 2, the null name after it
    enclave.add_program(
        "slow_validate",
        "#!/bin/bash\n"
        'if grep -q slow "$2"; then\n'
        f"    for _ in $(seq 600); do [ $(cat /scratch/done 2> /dev/null | wc -l) -ge {len(chunks) - 1} ] && break\n"
        "    sleep 0.1; done\n"
        "fi\n"
        '/bin/validate "$@"\n'
        'echo "${2##*/}" >> /scratch/done\n',
    )
    run = run_pipeline(
        enclave, generation, data, chunk_size, program="/bin/slow_validate", env={"OMP_NUM_THREADS": "4"}
    )
    assert run.status == 0, run.log
    assert "Parallelism is 3\n" in run.log
    assert enclave.path("/scratch/done").read_text().splitlines()[-1] == "input_2.csv"
    report = output_report(enclave)
    assert report == expected_report(data)
    assert 13 in [e["location"]["row"] for e in report["report"]["columns"][1]["recordedErrors"]]


@pytest.mark.parametrize("generation", [3, 7])
def test_merges_every_64_results(enclave, generation):
    data = dataset(150)
    run = run_pipeline(enclave, generation, data, chunk_size=40)
    assert run.status == 0, run.log
    assert len(split_sizes(pipeline_input(generation, data), 40)) > 64
    assert "Merge high=64" in run.log.splitlines()
    assert output_report(enclave) == expected_report(data)


@pytest.mark.parametrize("generation", GENERATIONS)
def test_single_run_below_the_chunk_size(enclave, generation):
    """Below the chunk size the report is the program's own; at the chunk size it is merged."""
    data = dataset(8)
    size = len(pipeline_input(generation, data))

    run = run_pipeline(enclave, generation, data, chunk_size=size + 1)
    assert run.status == 0, run.log
    assert "Parallelism" not in run.log
    assert output_report(enclave)["report"]["numRowsTotal"] == 8

    run = run_pipeline(enclave, generation, data, chunk_size=size)
    assert run.status == 0, run.log
    assert "Parallelism is" in run.log
    assert output_report(enclave) == expected_report(data)


def test_single_run_removes_its_unnumbered_copy(enclave):
    calls = {"VALIDATE_CALL_LOG": "/scratch/calls"}
    run = run_pipeline(enclave, 7, dataset(8), chunk_size=10**6, env=calls)
    assert run.status == 0, run.log
    assert enclave.path("/scratch/calls").read_text() == "/scratch/input.csv.temp\n"
    assert sorted(p.name for p in enclave.path("/scratch").iterdir()) == ["calls", "input.csv"]


WORKER_CASES = [
    # (memory limit as cgroup shows it, cgroup version, CPUs seen by nproc, parallelism)
    (str(4 * GIB), 2, 8, 7),
    (str(4 * GIB), 2, 64, 12),
    (str(400 * 1024**2), 2, 8, 2),
    (str(200 * 1024**2), 1, 8, 1),
    # Fewer than one worker would deadlock: one worker runs.
    (str(100 * 1024**2), 2, 8, 1),
    (str(4 * GIB), 2, 1, 1),
    # No limit: the machine's available memory counts.
    ("max", 2, 3, 2),
    ("max", 2, 1, 1),
]


@pytest.mark.parametrize("memory, version, cpus, workers", WORKER_CASES)
@pytest.mark.parametrize("generation", [2, 7])
def test_parallelism(enclave, generation, memory, version, cpus, workers):
    enclave.set_machine_memory(*MACHINE)
    enclave.set_memory_limit(memory, version)
    data = dataset(30)
    env = {"OMP_NUM_THREADS": str(cpus)}
    run = run_pipeline(enclave, generation, data, chunk_size=100, env=env, timeout=60)
    assert run.status == 0, run.log
    assert f"Parallelism is {workers}\n" in run.log
    assert output_report(enclave) == expected_report(data)


# The memory file of each kind, on the machine of MACHINE, with 64 CPUs: only the memory and the
# cap of 12 bound the workers. (cgroup version, memory limit as cgroup shows it, parallelism)
MEMORY_CASES = {
    "v2-limit": (2, str(5 * GIB // 4), 9),
    "v2-max": (2, "max", 11),
    "v1-limit": (1, str(9 * GIB // 8), 8),
    "v1-unlimited": (1, CGROUP_V1_UNLIMITED, 11),
    "v1-machine-memory": (1, str(MACHINE[0]), 11),
}


@pytest.mark.parametrize("version, memory, workers", MEMORY_CASES.values(), ids=MEMORY_CASES)
@pytest.mark.parametrize("generation", GENERATIONS)
def test_parallelism_follows_the_memory_limit(enclave, generation, version, memory, workers):
    """A limit bounds the workers; without one ("max" in cgroup v2, in cgroup v1 a limit at or
    beyond the machine's memory) the memory the machine has available does."""
    enclave.set_machine_memory(*MACHINE)
    enclave.set_memory_limit(memory, version)
    data = dataset(30)
    run = run_pipeline(enclave, generation, data, chunk_size=100, env={"OMP_NUM_THREADS": "64"}, timeout=60)
    assert run.status == 0, run.log
    assert f"Parallelism is {workers}\n" in run.log
    assert output_report(enclave) == expected_report(data)


@pytest.mark.parametrize("generation", GENERATIONS)
def test_unknown_memory_limit_fails(enclave, generation):
    enclave.set_memory_limit(None)
    run = run_pipeline(enclave, generation, dataset(30), chunk_size=100)
    assert run.status == 1
    assert "Cannot determine available memory" in run.log
    # A small input needs no memory figure.
    assert run_pipeline(enclave, generation, dataset(3), chunk_size=10**6).status == 0


# One worker slot ("nproc" of 2), where the chunk after the failing one meets the failure first,
# and three.
@pytest.mark.parametrize("threads", ["2", "4"])
@pytest.mark.parametrize("generation", GENERATIONS)
def test_failing_worker_fails_the_pipeline(enclave, generation, threads):
    lines = dataset(60).splitlines(keepends=True)
    lines[20] = b"20,boom,1\n"
    enclave.add_program(
        "failing_validate",
        "#!/bin/bash\n"
        'if grep -q boom "$2"; then echo "validate: crashed" >&2; exit 3; fi\n'
        'exec /bin/validate "$@"\n',
    )
    run = run_pipeline(
        enclave, generation, b"".join(lines), 150, program="/bin/failing_validate",
        env={"OMP_NUM_THREADS": threads}, timeout=60,
    )
    assert run.status != 0
    assert "Error during validation" in run.log
    assert not enclave.path("/output/validation-report.json").exists()
