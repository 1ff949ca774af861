"""The Spark paths of the validation scripts (generations 4 to 7), end to end in enclaves with a
local-mode Spark session, and the Spark settings of generations 6 and 7.

Every Spark run starts its own JVM, so the runs of this module are started together by one
module-scoped fixture and the tests read their results."""

import json

import pyarrow as pa
import pyarrow.parquet as pq
import pytest

from pipeline_fixtures.enclave import CGROUP_V1_UNLIMITED, GIB, MACHINE, Enclave
from pipeline_fixtures.fixtures import enclave  # noqa: F401
from pipeline_fixtures.pipeline import (
    column,
    csv_bytes,
    prepare_validation,
    validation_command,
    validation_config,
)

COLUMNS = [
    column("id", "INTEGER"),
    column("name"),
    column(None, "FLOAT", allow_null=True),
    column("code"),
]
# Typed as 32-bit integers, ids 007 and 7 (rows 0 and 2) are one key, and so are rows 1 and 4.
ROWS = [("007", "ann", 1.5, "007"), (8, "bob", 2, "x"), (7, "cy", "", "y"), (9, "dan", 3.5, "z"),
        (8, "eve", 4, "w"), (10, "fay", 5, "v")]  # fmt: skip
DATA = csv_bytes(ROWS)
KEYS = [[0], [1, 3]]
DUPLICATES = {
    "recordedErrors": [
        {"code": "DUPLICATE_KEY", "location": {"row": row, "columns": [0]}} for row in (0, 1, 2, 4)
    ],
    "numErrorsTotal": 4,
}
SPARK_SCHEMA = pa.schema(
    [("id", pa.int32()), ("name", pa.string()), ("c2", pa.float32()), ("code", pa.string())]
)
SPARK_ROWS = [
    {"id": 7, "name": "ann", "c2": 1.5, "code": "007"},
    {"id": 8, "name": "bob", "c2": 2.0, "code": "x"},
    {"id": 7, "name": "cy", "c2": None, "code": "y"},
    {"id": 9, "name": "dan", "c2": 3.5, "code": "z"},
    {"id": 8, "name": "eve", "c2": 4.0, "code": "w"},
    {"id": 10, "name": "fay", "c2": 5.0, "code": "v"},
]
INVALID_ROW = (11, "", 1, "u")

# name: (generation, keys, data, write Parquet, extra options)
CASES = {
    "v7-uniqueness-parquet": (7, KEYS, DATA, True, ["--force-spark"]),
    "v6-uniqueness-parquet": (6, KEYS, DATA, True, ["--force-spark"]),
    "v7-over-threshold": (7, [[1]], DATA, True, ["--spark-threshold-bytes", str(len(DATA) - 1)]),
    "v5-uniqueness-csv": (5, KEYS, DATA, False, ["--force-spark"]),
    "v5-parquet": (5, None, DATA, True, ["--force-spark"]),
    "v4-failed-rows-csv": (4, KEYS, DATA + csv_bytes([INVALID_ROW]), False, []),
    "v4-parquet": (4, None, DATA, True, []),
    "v4-empty-parquet": (4, KEYS, b"", True, []),
}


class SparkRun:
    def __init__(self, enclave, run):
        self.enclave = enclave
        self.run = run

    @property
    def report(self):
        return json.loads(self.enclave.path("/output/validation-report.json").read_text())["report"]

    @property
    def sessions(self):
        calls = self.enclave.path("/tmp/spark-calls")
        return [json.loads(line) for line in calls.read_text().splitlines()] if calls.exists() else []

    def dataset(self, name="dataset.parquet"):
        return self.enclave.path(f"/output/{name}")


@pytest.fixture(scope="module")
def spark_runs(tmp_path_factory):
    started = {}
    for name, (generation, keys, data, write_parquet, options) in CASES.items():
        enclave = Enclave(tmp_path_factory.mktemp(name))
        enclave.set_memory_limit(str(3 * 1024**3))
        enclave.set_cpu_count(2)
        prepare_validation(enclave, generation, validation_config(COLUMNS, keys), data)
        command = validation_command(generation, write_parquet=write_parquet) + options
        env = {"SPARK_SESSION_CALL_LOG": "/tmp/spark-calls"}
        started[name] = (enclave, enclave.start(command, env=env))
    runs = {name: SparkRun(enclave, process.wait()) for name, (enclave, process) in started.items()}
    for name, run in runs.items():
        assert run.run.status == 0, f"{name}:\n{run.run.log}"
    return runs


def read_rows(path):
    """A Parquet dataset (file or directory of part files) as rows in the order of their names."""
    table = pq.read_table(path)
    return table.schema.remove_metadata(), sorted(table.to_pylist(), key=lambda row: row["name"])


@pytest.mark.parametrize("name", ["v7-uniqueness-parquet", "v6-uniqueness-parquet"])
def test_generations_6_and_7_on_spark(spark_runs, name):
    run = spark_runs[name]
    assert run.report["uniqueness"] == DUPLICATES
    assert run.report["outcome"] == "FAILED"
    # A Parquet directory, written under /scratch and copied to the output path.
    assert run.dataset().is_dir()
    assert any(p.suffix == ".parquet" for p in run.dataset().iterdir())
    assert run.enclave.path("/scratch/temp-dataset-out.parquet").is_dir()
    assert read_rows(run.dataset()) == (SPARK_SCHEMA, SPARK_ROWS)
    assert not run.enclave.path("/scratch/dataset.csv").exists()
    (session,) = run.sessions
    assert session["scratch_dir"] == "/scratch" and session["name"] == "Validation"
    assert [key for key, _ in session["config"]] == [
        "spark.sql.shuffle.partitions",
        "spark.default.parallelism",
        "spark.driver.cores",
        "spark.driver.memory",
    ]
    assert dict(session["config"])["spark.driver.memory"] == str(2 * 1024**3)
    for line in ("Finding duplicates took", "Writing out file took", "Spark settings:"):
        assert line in run.run.log


def test_generation_6_behaves_as_generation_7(spark_runs):
    v6, v7 = spark_runs["v6-uniqueness-parquet"], spark_runs["v7-uniqueness-parquet"]
    assert v6.enclave.path("/output/validation-report.json").read_bytes() == (
        v7.enclave.path("/output/validation-report.json").read_bytes()
    )
    assert v6.sessions == v7.sessions


def test_spark_above_the_size_threshold(spark_runs):
    run = spark_runs["v7-over-threshold"]
    assert len(run.sessions) == 1
    assert run.report["uniqueness"] == {"recordedErrors": [], "numErrorsTotal": 0}
    assert run.report["outcome"] == "PASSED"
    assert read_rows(run.dataset()) == (SPARK_SCHEMA, SPARK_ROWS)


def test_pandas_up_to_the_size_threshold(enclave):
    prepare_validation(enclave, 7, validation_config(COLUMNS, [[1]]), DATA)
    command = validation_command(7, write_parquet=True) + ["--spark-threshold-bytes", str(len(DATA))]
    run = enclave.run(command, env={"SPARK_SESSION_CALL_LOG": "/tmp/spark-calls"})
    assert run.status == 0, run.log
    assert not enclave.path("/tmp/spark-calls").exists()
    assert enclave.path("/output/dataset.parquet").is_file()


def test_generation_5_spark_uniqueness_and_csv(spark_runs):
    run = spark_runs["v5-uniqueness-csv"]
    assert run.report["uniqueness"] == DUPLICATES
    assert run.dataset("dataset.csv").read_bytes() == DATA
    assert run.sessions == [
        {"scratch_dir": "/scratch", "name": "Validation", "input_files": ["/scratch/dataset.csv"]}
    ]
    assert "Persisting DF took" in run.run.log


@pytest.mark.parametrize("name", ["v5-parquet", "v4-parquet"])
def test_spark_parquet_written_at_the_output_path(spark_runs, name):
    run = spark_runs[name]
    assert run.dataset().is_dir()
    assert (run.dataset() / "_SUCCESS").exists()
    assert not run.enclave.path("/scratch/temp-dataset-out.parquet").exists()
    assert read_rows(run.dataset()) == (SPARK_SCHEMA, SPARK_ROWS)
    assert "uniqueness" not in run.report
    assert run.sessions[0]["input_files"] == ["/scratch/dataset.csv"]


def test_generation_4_writes_the_dataset_whatever_the_rows_gave(spark_runs):
    run = spark_runs["v4-failed-rows-csv"]
    assert run.report["outcome"] == "FAILED"
    assert run.report["numInvalidRowsTotal"] == 1
    assert run.report["uniqueness"] == DUPLICATES
    assert run.dataset("dataset.csv").read_bytes() == DATA + csv_bytes([INVALID_ROW])
    for line in ("Persisting DF took", "Finding duplicates took", "Writing out file took"):
        assert line in run.run.log


def test_generation_4_empty_input_parquet(spark_runs):
    run = spark_runs["v4-empty-parquet"]
    schema, rows = read_rows(run.dataset())
    assert rows == []
    # Built from the configuration, the empty frame keeps its nullability.
    assert schema == pa.schema(
        [pa.field("id", pa.int32(), False), pa.field("name", pa.string(), False),
         pa.field("c2", pa.float32()), pa.field("code", pa.string(), False)]
    )  # fmt: skip
    assert run.sessions == [{"scratch_dir": "/scratch", "name": "Validation"}]
    assert "uniqueness" not in run.report


MIB = 1024**2
# The settings for 4 CPUs and a memory limit of 5 GiB: Spark memory 4 GiB, largest partition
# target 0.5 * 4 GiB / 12 = 170 MiB (whole MiB), halved while the file gives fewer than 12
# targets and half a target is at least 32 MiB.
SETTINGS_CASES = [
    # (file size, target partition size, partitions)
    (1000, 89128960 // 2, 1),
    (GIB, 89128960, 13),
    (10 * GIB, 178257920, 61),
]


@pytest.mark.parametrize("size, target, partitions", SETTINGS_CASES)
@pytest.mark.parametrize("generation", [6, 7])
def test_spark_settings(enclave, generation, size, target, partitions):
    enclave.set_memory_limit(str(5 * GIB))
    enclave.set_cpu_count(4)
    settings, log = spark_settings(enclave, generation, size)
    assert settings == [
        ["spark.sql.shuffle.partitions", str(partitions)],
        ["spark.default.parallelism", str(partitions)],
        ["spark.driver.cores", "4"],
        ["spark.driver.memory", str(4 * GIB)],
    ]
    assert (
        f"File size: {size}\nMax target partition size: {170 * MIB}\nTarget partition size: {target}\n"
    ) in log
    assert "Spark settings:\n  spark.sql.shuffle.partitions: " in log


def test_spark_settings_of_an_empty_file(enclave):
    settings, _ = spark_settings(enclave, 7, 0)
    assert settings[0] == ["spark.sql.shuffle.partitions", "200"]


def test_spark_driver_memory_rounded_to_4096(enclave):
    enclave.set_memory_limit(str(3 * GIB + 12345))
    settings, _ = spark_settings(enclave, 7, 1)
    assert settings[3] == ["spark.driver.memory", str(2 * GIB + 12288)]


# The memory file of each kind, on the machine of MACHINE: (cgroup version, memory limit as cgroup
# shows it (None: no file), Spark's driver memory: the memory counted less 1 GiB)
MEMORY_CASES = {
    "v2-limit": (2, str(5 * GIB), 4 * GIB),
    "v2-max": (2, "max", GIB // 2),
    "v1-limit": (1, str(3 * GIB), 2 * GIB),
    "v1-unlimited": (1, CGROUP_V1_UNLIMITED, GIB // 2),
    "v1-machine-memory": (1, str(MACHINE[0]), GIB // 2),
    "no-cgroup": (2, None, 3 * GIB),
}


@pytest.mark.parametrize("version, memory, driver_memory", MEMORY_CASES.values(), ids=MEMORY_CASES)
@pytest.mark.parametrize("generation", [6, 7])
def test_spark_memory_from_the_memory_limit(enclave, generation, version, memory, driver_memory):
    """A limit sizes Spark; without one ("max" in cgroup v2, in cgroup v1 a limit at or beyond the
    machine's memory) the memory the machine has available does; without a cgroup file 4 GiB are
    assumed."""
    enclave.set_machine_memory(*MACHINE)
    enclave.set_memory_limit(memory, version)
    settings, log = spark_settings(enclave, generation, 1)
    assert settings[3] == ["spark.driver.memory", str(driver_memory)]
    if memory is None:
        assert "Unable to determine available memory from cgroup, assuming 4G" in log


def spark_settings(enclave, generation, size):
    prepare_validation(enclave, generation, validation_config([]), None)
    with open(enclave.path("/scratch/dataset.csv"), "wb") as f:
        f.truncate(size)  # sparse: only the size counts
    program = (
        "import json, sys; sys.path.insert(0, '/input'); from run_validation import get_spark_config; "
        "print(json.dumps(get_spark_config('/scratch/dataset.csv')))"
    )
    run = enclave.run(["python3", "-c", program])
    assert run.status == 0, run.log
    return json.loads(run.log.splitlines()[-1]), run.log

