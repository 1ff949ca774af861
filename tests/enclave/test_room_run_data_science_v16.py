"""A version 16 data-science room compiled by the module and run node by node as the platform runs
it: a table leaf through its validation pipeline (environment creation, validation, check), a match
node over it and a second table, and a Python script that reads the validated table and the match."""

import base64
import csv
import json

import _vob_py

from support.room_runner import RoomRunner

SPECS = {"driver": 1, "python": 2}

SCRIPT = """\
import csv, json, os
sales = list(csv.reader(open("/input/Sales/dataset.csv", newline="")))
matched = list(csv.reader(open("/input/Matches/dataset.csv", newline="")))
with open("/output/summary.json", "w") as out:
    json.dump({"inputs": sorted(set(os.listdir("/input")) - {"__pycache__"}), "total": sum(int(row[2]) for row in sales),
               "matched_rows": len(matched),
               "matched_texts": sorted({value for row in matched for value in row if value.isalpha()})}, out)
print("summary written")
"""


def table_leaf(node_id, name, columns):
    return {"id": node_id, "name": name, "kind": {"leaf": {"isRequired": True, "kind": {"table": {
        "columns": [{"name": column, "dataFormat": {"isNullable": False, "dataType": "string"},
                     "validation": {"name": column, "formatType": "STRING", "allowNull": False}}
                    for column in columns],
        "validationNode": {"staticContentSpecificationId": "driver", "pythonSpecificationId": "python",
                           "validation": {}, "dropInvalidRows": False}}}}}}


def computation(node_id, name, kind, payload):
    return {"id": node_id, "name": name, "kind": {"computation": {"kind": {kind: payload}}}}


NODES = [
    table_leaf("sales", "Sales", ["id", "region", "amount"]),
    table_leaf("customers", "Customers", ["id", "name"]),
    computation("matches", "Matches", "match", {
        "staticContentSpecificationId": "driver", "specificationId": "python", "output": "/output",
        "dependencies": ["sales", "customers"],
        "config": json.dumps({"query": {"==": [{"var": "sales.id"}, {"var": "customers.id"}]}}),
        "enableLogsOnError": True, "enableLogsOnSuccess": False}),
    computation("report", "Report", "scripting", {
        "staticContentSpecificationId": "driver", "scriptingSpecificationId": "python",
        "scriptingLanguage": {"python": {"customVirtualEnvironmentId": None}}, "output": "/output",
        "mainScript": {"name": "main.py", "content": SCRIPT}, "additionalScripts": [],
        "dependencies": ["sales", "matches"], "enableLogsOnError": True, "enableLogsOnSuccess": True}),
]


def compile_room() -> bytes:
    specs = [{"id": spec, "attestationProtoBase64": base64.b64encode(b"\x00").decode(), "workerProtocol": protocol}
             for spec, protocol in SPECS.items()]
    config = {
        "id": "r00m", "title": "Sales", "description": "Sales matched with customers",
        "participants": [], "nodes": NODES, "enableDevelopment": False,
        "enclaveRootCertificatePem": "-----BEGIN CERTIFICATE-----", "enclaveSpecifications": specs,
        "dcrSecretIdBase64": None, "enableServersideWasmValidation": False, "enableTestDatasets": False,
        "enablePostWorker": False, "enableSqliteWorker": False, "enableSafePythonWorkerStacktrace": False,
        "enableAllowEmptyFilesInValidation": False, "enableAirlock": False, "enableForceSparkValidation": False,
    }
    return _vob_py.compile_data_science_data_room(json.dumps({"v16": {"static": config}})).data_room


def test_uploaded_tables_flow_through_validation_and_match_into_the_script(tmp_path):
    runner = RoomRunner(compile_room(), tmp_path, static_content=("driver",), container=("python",))
    run = runner.run(["report_container"], uploads={
        "sales_leaf": b"1,north,10\n2,south,20\n3,north,5\n",
        "customers_leaf": b"1,ann\n3,cy\n4,dan\n",
    })

    summary = json.loads((run.output("report_container") / "summary.json").read_text())
    assert summary == {"inputs": ["Matches", "Sales", "__main_script.py", "script.py"], "total": 35,
                       "matched_rows": 2, "matched_texts": ["ann", "cy", "north"]}
    assert "summary written" in (run.output("report_container") / "container.log").read_text()
    # Every stage ran once, in dependency order: the validated tables passed their checks first.
    ran = list(run.nodes)
    assert ran.index("sales_validation_check") < ran.index("matches_match_node") < ran.index("report_container")
    assert len(ran) == len(set(ran))
    assert run.nodes["__validation_python_env_env_create"].kind == "container"
    report = json.loads((run.output("sales_validation") / "validation-report.json").read_text())
    assert report["report"]["outcome"] == "PASSED"
    with open(run.output("sales_validation") / "dataset.csv", newline="") as validated:
        assert list(csv.reader(validated)) == [["1", "north", "10"], ["2", "south", "20"], ["3", "north", "5"]]


def test_a_table_that_fails_validation_stops_at_its_check(tmp_path):
    runner = RoomRunner(compile_room(), tmp_path, static_content=("driver",), container=("python",))
    run = runner.run(["report_container"], uploads={
        "sales_leaf": b"1,north,10\n2,,20\n",  # a missing region
        "customers_leaf": b"1,ann\n",
    })
    assert run.failed.id == "sales_validation_check"
    assert "Validation failed" in run.failed.log
    assert "report_container" not in run.nodes
