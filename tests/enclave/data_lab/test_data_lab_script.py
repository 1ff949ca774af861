"""The statistics bootstrap script run as the data lab's statistics container runs it: in a
throwaway root from "/", with the script, "datalab_config.json", both archives and each validated
dataset mounted under "/input/" as the node graph mounts them, and the utility package's stand-in
importable. It writes the statistics to "/output/statistics.json" (or where PDS_RESULT_PATH says,
reading the configuration where PDS_CONFIG_PATH says), and reports failures through the utility
package's safe-error guard."""

import json

import pytest

from dl_world import (API_ARCHIVE, NODE, SCRIPT, SPARK_DEFAULTS, expected, package_archive, write_config,
                      write_datasets)
from support.sandbox import Enclave

ENV = {"OMP_NUM_THREADS": "1", "SPARK_LOCAL_IP": "127.0.0.1", "SPARK_CONF_DIR": "/site/spark-conf"}
ALL = ("segments", "demographics", "embeddings")


def run_statistics(tmp_path, build, datasets, config=None, env=None, files=None):
    """Runs the container of a lab with the matching dataset and `datasets` mounted; `config`
    replaces the configuration the compiler would write, `files` (path -> text) are placed into
    the root beforehand. Returns the run and the enclave."""
    staging = tmp_path / "staging"
    written = write_datasets(staging, datasets, root="/input")
    mounts = {
        "publisher_data_statistics.py": SCRIPT,
        "datalab_config.json": write_config(tmp_path / "datalab_config.json", written if config is None else config),
        "qj_media_dcr.tar.gz": package_archive(build),
        "qj_media_dcr_api.tar.gz": API_ARCHIVE,
        **{NODE[name]: staging / NODE[name] for name in ("users", *datasets)},
    }
    enclave = Enclave(tmp_path / "enclave")
    # Enough memory for the package's Spark session (2 GiB of heap after the room it leaves), on a
    # machine larger than that, whatever machine runs the test.
    enclave.set_memory_limit(str(6 * 1024**3))
    enclave.set_machine_memory(16 * 1024**3)
    enclave.write("/site/spark-conf/spark-defaults.conf", SPARK_DEFAULTS)
    for path, text in (files or {}).items():
        enclave.write(path, text)
    run = enclave.run_node(["python3", "/input/publisher_data_statistics.py"], mounts,
                           log_on_error=True, log_on_success=True, env={**ENV, **(env or {})})
    return run, enclave


@pytest.mark.parametrize("build,datasets", [("v15", ALL), ("v13", ("segments",))])
def test_statistics_written_to_the_output(tmp_path, build, datasets):
    run, enclave = run_statistics(tmp_path, build, datasets)
    assert run.status == 0, run.log
    text = enclave.path("/output/statistics.json").read_text()
    assert text == json.dumps(expected(build, datasets))
    assert enclave.path("/output/timer_report.csv").exists()
    assert "Error" not in run.log


def test_paths_from_the_environment(tmp_path):
    # The configuration at the default path is unusable: the variable's file is read instead.
    env = {"PDS_CONFIG_PATH": "/tmp/lab.json", "PDS_RESULT_PATH": "/output/lab-statistics.json"}
    lab = json.dumps({"dataset_users": {"path": "/input/matching/dataset.parquet"}})
    run, enclave = run_statistics(tmp_path, "v15", (), config="[]", env=env, files={"/tmp/lab.json": lab})
    assert run.status == 0, run.log
    assert json.loads(enclave.path("/output/lab-statistics.json").read_text()) == expected("v15", ())
    assert not enclave.path("/output/statistics.json").exists()


# Case -> (datasets mounted, configuration, the guard's report).
FAILURES = {
    "configuration without the matching dataset": (
        (), {"dataset_segments": None},
        "Error: The data lab configuration '/input/datalab_config.json' is invalid: dataset_users: Field required"),
    "a configured dataset not mounted": (
        (), {"dataset_users": {"path": "/input/matching/dataset.parquet"},
             "dataset_segments": {"path": "/input/segments/dataset.parquet"}},
        "Error: The segments dataset does not exist at '/input/segments/dataset.parquet'"),
}


@pytest.mark.parametrize("case", FAILURES)
def test_failure_reported_by_the_guard(tmp_path, case):
    datasets, config, report = FAILURES[case]
    run, enclave = run_statistics(tmp_path, "v15", datasets, config=config)
    assert run.status == 1
    assert report in run.log
    assert "Internal error" not in run.log and "Traceback" not in run.log
    assert not enclave.path("/output/statistics.json").exists()
