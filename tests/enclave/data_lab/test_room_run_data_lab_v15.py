"""A version 15 data lab created and compiled by the module and run node by node as the platform
runs it: the publisher's matching, segments, demographics and embeddings uploads as CSV through
their validation (which drops the invalid rows, as the lab asks), then the statistics node, with
exactly the mounts, bootstrap script, package and API archives, configuration document and Python
environment that the compiler placed into the room.

The uploads are the datasets whose statistics dl_world counts by hand, plus one invalid row each
in the segments and the demographics: the statistics match the hand count only if they are
computed from the validated datasets that the configuration document points the package to."""

import base64
import csv
import io
import json

import pyarrow.parquet as pq

import _vob_py
from dl_world import DATASETS, NODE, SPARK_DEFAULTS, STANDINS, expected

from support.room_runner import RoomRunner
from support.standins import build_wheel

DRIVER, PYTHON = "attestation_specification-driver", "attestation_specification-python"
ALL = ("segments", "demographics", "embeddings")
# One row that the validation drops, per dataset: a missing user id, a second row of a user.
INVALID = {"segments": [["", "sports"]], "demographics": [["u1", "25-34", "m"]]}


def enclave_spec(spec_id, protocol):
    # An empty attestation specification, length-delimited.
    return {"id": spec_id, "attestationProtoBase64": base64.b64encode(b"\x00").decode(), "workerProtocol": protocol}


def compile_lab() -> bytes:
    request = {
        "id": "lab-room", "name": "Lab", "publisherEmail": "pub@x", "hasSegments": True, "hasDemographics": True,
        "hasEmbeddings": True, "numEmbeddings": 3, "matchingIdFormat": "STRING", "matchingIdHashingAlgorithm": None,
        "authenticationRootCertificatePem": "PEM", "driverEnclaveSpecification": enclave_spec("driver", 1),
        "pythonEnclaveSpecification": enclave_spec("python", 2), "forceSparkValidation": False,
        "dropInvalidRows": True,
    }
    stored = _vob_py.create_data_lab_serialized(json.dumps({"v15": request}))
    return _vob_py.compile_data_lab_serialized(stored)


def upload(name: str) -> bytes:
    """The dataset `name` as the publisher uploads it: CSV without a header line, a missing value
    left empty, followed by its invalid rows."""
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    for row in DATASETS[name].to_pylist():
        writer.writerow("" if value is None else value for value in row.values())
    writer.writerows(INVALID.get(name, []))
    return out.getvalue().encode()


def test_validated_uploads_reach_the_statistics(tmp_path):
    # The lab's Python environment pins pydantic 2.9.2. A stand-in distribution of that version
    # without modules lets pip build the environment from the worker's wheels; the image's own
    # pydantic, visible in the environment, serves the imports.
    (tmp_path / "pydantic-pin").mkdir()
    (tmp_path / "wheels").mkdir()
    build_wheel(tmp_path / "pydantic-pin", "pydantic", "2.9.2", tmp_path / "wheels")
    conf = tmp_path / "spark-conf"
    conf.mkdir()
    (conf / "spark-defaults.conf").write_text(SPARK_DEFAULTS)

    # One thread per process and a 2 GiB Spark heap on a shared machine.
    runner = RoomRunner(compile_lab(), tmp_path, static_content=(DRIVER,), container=(PYTHON,), site=(conf,),
                        image=(STANDINS / "kelvarion_util",),
                        task_env={"OMP_NUM_THREADS": "1", "SPARK_LOCAL_IP": "127.0.0.1",
                                  "SPARK_CONF_DIR": "/site/spark-conf", "SPARK_MEMORY": str(2 * 1024**3)})
    uploads = {NODE[name]: upload(name) for name in ("users", *ALL)}
    checks = [f"{NODE[name]}_validation_check" for name in ("users", *ALL)]
    run = runner.run([*checks, "publisher_data_statistics"], uploads=uploads, timeout=900)

    assert run.failed is None, f"{run.failed.id} failed:\n{run.failed.log}"
    # Every node ran once, each validation before the statistics, all in containers.
    ran = list(run.nodes)
    assert len(ran) == len(set(ran))
    validations = [f"{NODE[name]}_validation" for name in ("users", *ALL)]
    assert all(ran.index(v) < ran.index("publisher_data_statistics") for v in validations)
    assert ran.index("__data_lab_python_env_env_create") < ran.index("publisher_data_statistics")
    assert {run.nodes[i].kind for i in (*validations, "publisher_data_statistics")} == {"container"}

    # Every validation passed its check, having dropped exactly the invalid rows.
    for name in ("users", *ALL):
        validated = pq.read_table(run.output(f"{NODE[name]}_validation") / "dataset.parquet")
        assert validated.num_rows == DATASETS[name].num_rows, name

    output = run.output("publisher_data_statistics")
    assert json.loads((output / "statistics.json").read_text()) == expected("v15", ALL)
    with open(output / "timer_report.csv", newline="") as report:
        scopes = [row["scope"] for row in csv.DictReader(report)]
    assert scopes == ["compute_statistics", *(f"compute_statistics/{name}" for name in ("users", *ALL))]
    assert "Statistics of the datasets: users, segments, demographics, embeddings" in (
        output / "container.log").read_text()
