"""The validation runner of generations 8 to 15, the gate script of every generation and
the package pins, run as the enclave runs them."""

import json
import os
import subprocess
import sys

import pytest

from env_sandbox import CHECK, RUNNER, SCRIPTS, activate

# The matching dataset's schema: a user may have several matching ids, each pair once.
MATCHING_CONFIG = {
    "version": "v0",
    "config": {
        "columns": [
            {"name": "user_id", "formatType": "STRING", "allowNull": False},
            {"name": "matching_id", "formatType": "STRING", "allowNull": False},
        ],
        "table": {"uniqueness": {"uniqueKeys": [{"columns": [0, 1]}]}},
    },
}
UNIQUE_ROWS = "u1,a@example.com\nu1,b@example.com\nu2,c@example.com\n"
DUPLICATE_ROWS = UNIQUE_ROWS + "u1,a@example.com\n"

# The log node's command: keeps the validation container's log, and never fails.
LOG_COMMAND = "cp /input/upstream/container.log /output/ 2> /dev/null || :"


def args_json(write_parquet: bool, force_spark: bool, drop_invalid_rows: bool) -> bytes:
    """The run options as the compiler writes them: compact, no final line feed."""
    def flag(value: bool) -> str:
        return "true" if value else "false"
    return (f'{{"should_write_parquet":{flag(write_parquet)},'
            f'"force_spark_validation":{flag(force_spark)},'
            f'"should_drop_invalid_rows":{flag(drop_invalid_rows)}}}').encode()


def run_validation(enclave, environment, *, data=UNIQUE_ROWS, config=MATCHING_CONFIG,
                   args=args_json(False, False, False)):
    """Runs the validation node: the runner in the environment, with the dataset, its rules
    and the run options mounted (each left out when None)."""
    enclave.write("/input/run_validation.py", RUNNER)
    for path, content in (("/input/input_data", data),
                          ("/input/validation_config", config and json.dumps(config)),
                          ("/input/args.json", args)):
        if content is not None:
            enclave.write(path, content)
    return activate(enclave, environment, "/input/run_validation.py")


def run_check(enclave):
    enclave.write("/input/check_validation.py", CHECK)
    return enclave.run("python", "/input/check_validation.py")


@pytest.mark.parametrize("data, write_parquet, force_spark, drop_invalid_rows, outcome", [
    (UNIQUE_ROWS, False, False, False, "PASSED"),
    (UNIQUE_ROWS, True, True, False, "PASSED"),
    (DUPLICATE_ROWS, False, False, False, "FAILED"),
    (DUPLICATE_ROWS, True, False, True, "PASSED"),
])
def test_validation_node_and_gate(enclave, validation_environment, data, write_parquet,
                                  force_spark, drop_invalid_rows, outcome):
    validated = run_validation(enclave, validation_environment, data=data,
                               args=args_json(write_parquet, force_spark, drop_invalid_rows))
    assert validated.returncode == 0, validated.stderr

    output = enclave.path("/output")
    dataset = "dataset.parquet" if write_parquet else "dataset.csv"
    assert sorted(p.name for p in output.iterdir()) == sorted(
        [dataset, "types", "validation-report.json", "qj_validation_call.json"])
    call = json.loads((output / "qj_validation_call.json").read_text())
    temp_dir = call["arguments"].pop("temp_dir")
    assert call == {
        "version": "0.2.1",
        "arguments": {
            "input_path": "/input/input_data",
            "config_path": "/input/validation_config",
            "types_path": "/output/types",
            "output_path": f"/output/{dataset}",
            "report_path": "/output/validation-report.json",
            "force_spark": force_spark,
            "drop_invalid_rows": drop_invalid_rows,
        },
        "temp_dir_is_directory": True,
        "logger_level": 20,  # INFO
        "environment": {"VALIDATION_N_CONCURRENT_THREADS": "30",
                        "VALIDATION_DATA_CHANNEL_SIZE": "60"},
    }
    # The temporary directory lay under /scratch and is gone; so is the unpacked archive.
    assert os.path.dirname(temp_dir) == "/scratch"
    assert [p.name for p in enclave.path("/scratch").iterdir()] == ["custom_environment"]
    report = json.loads((output / "validation-report.json").read_text())
    assert report["report"]["outcome"] == outcome

    # The gate reads the validation node's output, mounted as "validation".
    enclave.mount_dir("/input/validation", output)
    gate = run_check(enclave)
    assert (gate.returncode, gate.stderr) == ((0, "") if outcome == "PASSED"
                                              else (1, "Validation failed\n"))


@pytest.mark.parametrize("inputs, error, package_called", [
    ({"args": b'{"should_write_parquet":false,"should_drop_invalid_rows":false}'},
     "KeyError: 'force_spark_validation'", False),
    ({"args": None}, "No such file or directory: '/input/args.json'", False),
    ({"data": None}, "No such file or directory: '/input/input_data'", True),
    ({"config": {"version": "v9", "config": {}}}, "unsupported validation config version", True),
])
def test_validation_node_fails_when_the_package_cannot_run(
        enclave, validation_environment, inputs, error, package_called):
    validated = run_validation(enclave, validation_environment, **inputs)
    assert validated.returncode != 0
    assert error in validated.stderr
    assert enclave.path("/output/qj_validation_call.json").exists() == package_called
    assert not enclave.path("/output/validation-report.json").exists()
    assert [p.name for p in enclave.path("/scratch").iterdir()] == ["custom_environment"]


@pytest.mark.parametrize("report, status, stderr", [
    ({"version": "v0", "report": {"outcome": "PASSED", "numInvalidRowsTotal": 0}}, 0, ""),
    ({"report": {"outcome": "FAILED"}}, 1, "Validation failed\n"),
    ({"report": {"outcome": "passed"}}, 1, "Validation failed\n"),
    ({"report": {"outcome": None}}, 1, "Validation failed\n"),
    ({"report": {}}, 1, "Cannot parse outcome of validation report\n"),
    ({"outcome": "PASSED"}, 1, "Cannot parse outcome of validation report\n"),
    ({"report": "PASSED"}, 1, "Cannot parse outcome of validation report\n"),
    ({"report": ["outcome"]}, 1, "Cannot parse outcome of validation report\n"),
    ([{"report": {"outcome": "PASSED"}}], 1, "Cannot parse outcome of validation report\n"),
])
def test_gate_reads_the_outcome(enclave, report, status, stderr):
    enclave.write("/input/validation/validation-report.json", json.dumps(report))
    gate = run_check(enclave)
    assert (gate.returncode, gate.stderr) == (status, stderr)


@pytest.mark.parametrize("content", [None, "{\"report\": {\"outcome\": \"PASSED\"", ""])
def test_gate_fails_without_a_readable_report(enclave, content):
    if content is not None:
        enclave.write("/input/validation/validation-report.json", content)
    gate = run_check(enclave)
    assert gate.returncode != 0
    assert "Error" in gate.stderr


@pytest.mark.parametrize("log", [b"validation started\nvalidation done\n", None])
def test_log_node_keeps_the_log_and_never_fails(enclave, log):
    if log is not None:
        enclave.write("/input/upstream/container.log", log)
    copied = enclave.run("sh", "-c", LOG_COMMAND)
    assert (copied.returncode, copied.stderr) == (0, "")
    kept = enclave.path("/output/container.log")
    assert (kept.read_bytes() if kept.exists() else None) == log


# --- package pins ---------------------------------------------------------------------

PINS = [  # generation, requirements text, version pip must install
    (8, b"qj_validation==0.1.1-rc2\n", "0.1.1rc2"),
    (9, b"qj_validation==0.1.2\n", "0.1.2"),
    (10, b"qj_validation==0.1.3", "0.1.3"),
    (11, b"qj_validation==0.1.4", "0.1.4"),
    (12, b"qj_validation==0.1.5\n", "0.1.5"),
    (13, b"qj_validation==0.1.7\n", "0.1.7"),
    (14, b"qj_validation==0.1.8\n", "0.1.8"),
    (15, b"qj_validation==0.2.1\n", "0.2.1"),
]


@pytest.mark.parametrize("generation, text, version", PINS)
def test_pin_installs_exactly_its_version(wheels, creation, generation, text, version):
    pin = SCRIPTS / "validation" / f"v{generation}" / "requirements.txt"
    assert pin.read_bytes() == text

    creation.check_requirements(pin)

    env = {**os.environ, "PIP_CONFIG_FILE": os.devnull, "PIP_DISABLE_PIP_VERSION_CHECK": "1"}
    plan = subprocess.run(
        [sys.executable, "-m", "pip", "install", "--dry-run", "--ignore-installed", "--quiet",
         "--no-index", "--find-links", str(wheels), "--report", "-", "-r", str(pin)],
        capture_output=True, text=True, env=env, check=True)
    installs = json.loads(plan.stdout)["install"]
    assert [(i["metadata"]["name"], i["metadata"]["version"]) for i in installs] == [
        ("qj_validation", version)]
