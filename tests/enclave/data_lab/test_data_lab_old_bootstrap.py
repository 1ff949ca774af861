"""The statistics bootstrap scripts of data labs of versions 3 to 12 run as the statistics
container runs them: in a throwaway root with the script, "datalab_config.json", the package
archive and each validated dataset mounted under "/input/", the utility package's stand-in
importable. They write the statistics to "/output/statistics.json" (or where PDS_RESULT_PATH says,
reading the configuration where PDS_CONFIG_PATH says) and leave "timer_report.csv" in "/output"."""

import json

import pytest

from old_world import ARCHIVES, BOOTSTRAPS, DATASETS, EMBEDDINGS_CONSIDERED, OLDER_NODE, write_datasets
from support.sandbox import Enclave

SPARK_DEFAULTS = "spark.sql.shuffle.partitions 4\nspark.default.parallelism 4\nspark.ui.enabled false\n"
ENV = {"OMP_NUM_THREADS": "1", "SPARK_LOCAL_IP": "127.0.0.1", "SPARK_CONF_DIR": "/site/spark-conf"}
# Bootstrap -> the package its labs carry (the newest of the band) and the mount of each dataset.
BANDS = {
    "v3": ("v3", OLDER_NODE),
    "v5": ("v6", OLDER_NODE),
    "v11": ("v11", {kind: kind for kind in OLDER_NODE}),
}


def run_bootstrap(tmp_path, band, tables, env=None, config=None):
    package, nodes = BANDS[band]
    staging = tmp_path / "staging"
    written = write_datasets(staging, tables, root="/input", nodes=nodes)
    config_path, lab_path = tmp_path / "datalab_config.json", tmp_path / "lab.json"
    config_path.write_text(json.dumps(written if config is None else config, separators=(",", ":")))
    lab_path.write_text(json.dumps(written))
    mounts = {"publisher_data_statistics.py": BOOTSTRAPS[band], "datalab_config.json": config_path,
              "lab.json": lab_path,
              "qj_media_dcr.tar.gz": ARCHIVES[package], **{nodes[kind]: staging / nodes[kind] for kind in tables}}
    enclave = Enclave(tmp_path / "enclave")
    # Room for the Spark session of the newer package, on a machine larger than that, whatever
    # machine runs the test.
    enclave.set_memory_limit(str(6 * 1024**3))
    enclave.set_machine_memory(16 * 1024**3)
    enclave.write("/site/spark-conf/spark-defaults.conf", SPARK_DEFAULTS)
    run = enclave.run_node(["python3", "/input/publisher_data_statistics.py"], mounts,
                           log_on_error=True, log_on_success=True, env={**ENV, **(env or {})})
    return run, enclave


@pytest.mark.parametrize("band", BANDS)
def test_statistics_written_to_the_output(tmp_path, band):
    run, enclave = run_bootstrap(tmp_path, band, DATASETS)
    assert run.status == 0, run.log
    result = json.loads(enclave.path("/output/statistics.json").read_text())
    assert result["errors"] == []
    assert {key: result[key] for key in EMBEDDINGS_CONSIDERED} == EMBEDDINGS_CONSIDERED
    assert result["filtered_number_of_unique_users"]["all"] == 3
    assert enclave.path("/output/timer_report.csv").exists()


@pytest.mark.parametrize("band", BANDS)
def test_paths_from_the_environment(tmp_path, band):
    env = {"PDS_CONFIG_PATH": "/input/lab.json", "PDS_RESULT_PATH": "/output/lab-statistics.json"}
    run, enclave = run_bootstrap(tmp_path, band, {"matching": DATASETS["matching"]}, env=env, config=[])
    # The configuration at the default path is unusable: the variable's file is read instead.
    assert run.status == 0, run.log
    result = json.loads(enclave.path("/output/lab-statistics.json").read_text())
    assert result["original_number_of_unique_users"] == {"matching": 4, "all": 4}
    assert not enclave.path("/output/statistics.json").exists()


@pytest.mark.parametrize("band", BANDS)
def test_failure_reported_by_the_guard(tmp_path, band):
    config = {"dataset_users": {"path": "/input/missing/dataset.parquet"}}
    run, enclave = run_bootstrap(tmp_path, band, {"matching": DATASETS["matching"]}, config=config)
    assert run.status == 1
    assert not enclave.path("/output/statistics.json").exists()
    if band == "v3":  # the utility package's session over the input files fails first
        assert "No such file or directory: '/input/missing/dataset.parquet'" in run.log
    else:
        assert "Error: The matching dataset does not exist at '/input/missing/dataset.parquet'" in run.log
        assert "Traceback" not in run.log
