"""The Snowflake import script of version 16 runs as its container does (behind the safe-error
wrapper, with its settings and schema module under "/input/code"), against a stand-in connector
that serves a stage and a table and records every call."""

import base64
import json

import pytest

from ds_enclave import WRAPPER, SCRIPTS, sql

IMPORT = SCRIPTS / "v16" / "snowflake_import.py"
SCHEMA_MODULE = SCRIPTS / "v16" / "compute_sql_pb2.py"
CREDENTIALS = {"username": "reader", "password": "s3cret", "accountId": "acme-1"}


def settings(**overrides):
    values = {"credentialsDependency": "cred", "databaseName": "DB", "schemaName": "PUBLIC",
              "stageName": "stage", "tableName": "Sales", "warehouseName": "WH"}
    values.update(overrides)
    return json.dumps(dict(sorted(values.items())), separators=(",", ":"))


def run_import(enclave, staged=(), describe=(), config=None, credentials=None, credentials_name="cred"):
    """Runs the import node; returns the run and the connector calls it made."""
    enclave.enclave.add_program("python", '#!/bin/sh\nexec python3 "$@"\n')
    enclave.enclave.write("/ds_site/snowflake_fake.json",
                          json.dumps({"staged": [list(s) for s in staged], "describe": [list(r) for r in describe]}))
    code = enclave._staging.parent / "code"
    code.mkdir(exist_ok=True)
    (code / "snowflake-config").write_text(config if config is not None else settings())
    (code / "compute_sql_pb2.py").write_bytes(SCHEMA_MODULE.read_bytes())
    mounts = {"script.py": WRAPPER, "code": code, "__main_script.py": IMPORT}
    if credentials_name is not None:
        mounts[credentials_name] = json.dumps(CREDENTIALS if credentials is None else credentials)
    run = enclave.run_node(["python", "/input/script.py"], mounts)
    calls_file = enclave.enclave.path("/tmp/snowflake_calls.json")
    calls = json.loads(calls_file.read_text()) if calls_file.exists() else []
    return run, calls


def statements(calls):
    return [(call[1], call[2]) for call in calls if call[0] == "execute"]


COLUMNS = [("NAME", "VARCHAR(16777216)", "COLUMN", "Y", None), ("ID", "NUMBER(38,0)", "COLUMN", "N", None),
           ("PRICE", "NUMBER(10,2)", "COLUMN", "Y", None)]


def test_stage_files_are_concatenated_and_the_schema_written(snowflake_enclave):
    staged = [("stage/part_0.csv", "a,1,1.5\n"), ("stage/sub/part_1.csv", "b,2,\n")]
    run, calls = run_import(snowflake_enclave, staged, COLUMNS)
    assert run.status == 0, run.log
    output = snowflake_enclave.output
    assert (output / "dataset.csv").read_text() == "a,1,1.5\nb,2,\n"
    assert sql.decode_schema((output / "types").read_bytes()) == [
        ("NAME", sql.STRING, True), ("ID", sql.INT64, False), ("PRICE", sql.FLOAT64, True)]
    assert calls[0] == ["connect", {"user": "reader", "password": "s3cret", "account": "acme-1",
                                    "warehouse": "WH", "database": "DB", "schema": "PUBLIC"}]
    assert statements(calls) == [
        ("LIST %s", ["@stage"]),
        ("GET %s %s", ["@stage/part_0.csv", "file:///scratch"]),
        ("GET %s %s", ["@stage/sub/part_1.csv", "file:///scratch"]),
        ("DESCRIBE TABLE IDENTIFIER(%s)", ["Sales"]),
    ]
    assert calls[-2:] == [["cursor.close"], ["connection.close"]]
    assert list(snowflake_enclave.enclave.path("/scratch").iterdir()) == []


def test_an_empty_stage_gives_an_empty_dataset_and_still_a_schema(snowflake_enclave):
    run, _ = run_import(snowflake_enclave, [], COLUMNS[:1])
    assert run.status == 0, run.log
    assert (snowflake_enclave.output / "dataset.csv").read_bytes() == b""
    assert sql.decode_schema((snowflake_enclave.output / "types").read_bytes()) == [("NAME", sql.STRING, True)]


@pytest.mark.parametrize("snowflake_type, primitive", [
    ("VARCHAR(16777216)", sql.STRING), ("text", sql.STRING), ("CHARACTER(3)", sql.STRING),
    ("BIGINT", sql.INT64), ("NUMBER(38,0)", sql.INT64), ("number(9,0)", sql.INT64),
    ("NUMBER(10,2)", sql.FLOAT64), ("DOUBLE PRECISION", sql.FLOAT64), ("FLOAT", sql.FLOAT64),
    ("DECIMAL(10,0)", sql.FLOAT64), ("DECIMAL(10, 2)", sql.FLOAT64),
])
def test_column_types_map_to_the_platforms_types(snowflake_enclave, snowflake_type, primitive):
    run, _ = run_import(snowflake_enclave, [], [("C", snowflake_type, "COLUMN", "N", None)])
    assert run.status == 0, run.log
    assert sql.decode_schema((snowflake_enclave.output / "types").read_bytes()) == [("C", primitive, False)]


# Types are matched by their whole name: a vector of integers is no integer column.
@pytest.mark.parametrize("snowflake_type", ["BOOLEAN", "NUMBER(10,10)", "NUMBER(38)", "TIMESTAMP_NTZ(9)",
                                            "VECTOR(INT, 3)", "VECTOR(FLOAT, 8)", "ARRAY(VARCHAR)"])
def test_unknown_column_types_fail_and_close_the_connection(snowflake_enclave, snowflake_type):
    run, calls = run_import(snowflake_enclave, [], [("C", snowflake_type, "COLUMN", "N", None)])
    assert run.status == 1
    assert f"Error: Failed to determine Kelvarion data type for Snowflake type {snowflake_type}" in run.log
    assert calls[-2:] == [["cursor.close"], ["connection.close"]]
    assert not (snowflake_enclave.output / "types").exists()


@pytest.mark.parametrize("name", [None, ""])
def test_a_nameless_column_fails_and_closes_the_connection(snowflake_enclave, name):
    run, calls = run_import(snowflake_enclave, [], [COLUMNS[0], (name, "VARCHAR(3)", "COLUMN", "Y", None)])
    assert run.status == 1
    assert "Error: Column 1 of the Snowflake table has no name" in run.log
    assert "Traceback" not in run.log
    assert calls[-2:] == [["cursor.close"], ["connection.close"]]
    assert not (snowflake_enclave.output / "types").exists()


def test_a_missing_download_fails(snowflake_enclave):
    run, calls = run_import(snowflake_enclave, [("stage/gone.csv", None)], COLUMNS)
    assert run.status == 1
    assert "Error: File /scratch/gone.csv does not exist" in run.log
    assert calls[-1] == ["connection.close"]


@pytest.mark.parametrize("stage, table", [
    ("stage; DROP TABLE Sales; --", "Sales"),
    ("stage", "Sales; DELETE FROM Sales"),
    ("'@x' 'file:///etc'", 'Sales") --'),
])
def test_names_reach_snowflake_only_as_bound_values(snowflake_enclave, stage, table):
    run, calls = run_import(snowflake_enclave, [("stage/a.csv", "x\n")], COLUMNS[:1],
                            config=settings(stageName=stage, tableName=table))
    assert run.status == 0, run.log
    assert statements(calls) == [("LIST %s", ["@" + stage]), ("GET %s %s", ["@stage/a.csv", "file:///scratch"]),
                                 ("DESCRIBE TABLE IDENTIFIER(%s)", [table])]


@pytest.mark.parametrize("staged_name", ["stage/..", "stage/", "."])
def test_staged_files_are_only_written_below_scratch(snowflake_enclave, staged_name):
    run, calls = run_import(snowflake_enclave, [(staged_name, "x\n")], COLUMNS)
    assert run.status == 1
    assert f"Error: Staged file '{staged_name}' has no usable file name" in run.log
    assert ("GET %s %s", ["@" + staged_name, "file:///scratch"]) not in statements(calls)


def test_a_staged_path_keeps_only_its_last_component(snowflake_enclave):
    run, _ = run_import(snowflake_enclave, [("stage/../../etc/data.csv", "x\n")], COLUMNS[:1])
    assert run.status == 0, run.log
    assert (snowflake_enclave.output / "dataset.csv").read_text() == "x\n"


@pytest.mark.parametrize("config, credentials, credentials_name, message", [
    (settings(credentialsDependency="../cred"), None, None, "Error: '../cred' is not a file name inside /input"),
    (settings(credentialsDependency="/etc/passwd"), None, None, "Error: '/etc/passwd' is not a file name inside /input"),
    (json.dumps({"stageName": "s"}), None, "cred",
     "Error: The Snowflake configuration must be a JSON object with exactly the members credentialsDependency, "
     "databaseName, schemaName, stageName, tableName, warehouseName"),
    (settings(), {"username": "u", "password": "p"}, "cred",
     "Error: The Snowflake credentials must be a JSON object with exactly the members accountId, password, username"),
    (settings(), None, None, "Error: Failed to read the Snowflake credentials: FileNotFoundError"),
])
def test_settings_and_credentials_are_checked_before_connecting(snowflake_enclave, config, credentials,
                                                               credentials_name, message):
    run, calls = run_import(snowflake_enclave, config=config, credentials=credentials,
                            credentials_name=credentials_name)
    assert run.status == 1
    assert message in run.log
    assert calls == []
    assert "s3cret" not in run.log


def test_the_schema_module_declares_the_sql_workers_messages():
    namespace = {"__name__": "compute_sql_pb2"}
    exec(compile(SCHEMA_MODULE.read_bytes(), "compute_sql_pb2.py", "exec"), namespace)
    schema = namespace["TableSchema"](namedColumns=[namespace["NamedColumn"](
        name="a", columnType=namespace["ColumnType"](primitiveType=namespace["FLOAT64"], nullable=True))])
    assert sql.decode_schema(bytes([len(schema.SerializeToString())]) + schema.SerializeToString()) == [
        ("a", sql.FLOAT64, True)]
    configuration = namespace["SqlWorkerConfiguration"]()
    configuration.computation.tableDependencyMappings.add(table="t", dependency="d")
    configuration.computation.privacySettings.minAggregationGroupSize = 5
    assert configuration.WhichOneof("configuration") == "computation"
    assert namespace["DESCRIPTOR"].name == "compute_sql.proto" and namespace["DESCRIPTOR"].package == "compute_sql"
    # A second load in the same process does not clash with the first: each has its own pool.
    exec(compile(SCHEMA_MODULE.read_bytes(), "compute_sql_pb2.py", "exec"), {"__name__": "compute_sql_pb2"})


# ---------------------------------------------------------------------------------------------
# The files a compiled room gives the import node

def _fields(data):
    """(field number, value) of a protobuf message: varints as int, length-delimited as bytes."""
    position = 0
    while position < len(data):
        key, position = sql._read_varint(data, position)
        if key & 7 == 0:
            value, position = sql._read_varint(data, position)
        elif key & 7 == 2:
            size, position = sql._read_varint(data, position)
            value, position = data[position:position + size], position + size
        elif key & 7 == 5:
            value, position = data[position:position + 4], position + 4
        else:
            raise ValueError(f"unexpected wire type {key & 7}")
        yield key >> 3, value


def _field(data, number):
    return next(value for field, value in _fields(data) if field == number)


def _undelimited(data):
    size, position = sql._read_varint(data, 0)
    assert position + size == len(data)
    return data[position:]


def compiled_static_files(room_json):
    """Element id -> file content of every static-content node of the compiled room."""
    import _vob_py

    data_room = _undelimited(_vob_py.compile_data_science_data_room(room_json).data_room)
    files = {}
    for _, element in _fields(_field(data_room, 5)):
        members = dict(_fields(element))
        if 2 not in members:  # not a compute node
            continue
        branch = dict(_fields(members[2])).get(3)
        if branch is None:
            continue
        element_id = members[1].decode()
        static = dict(_fields(_undelimited(_field(branch, 1)))).get(2)
        if static is not None and isinstance(static, bytes):
            files[element_id] = _field(static, 1)
    return files


def test_the_compiled_node_feeds_the_script_what_it_reads(snowflake_enclave):
    attestation = base64.b64encode(b"\x04\x12\x02\x0a\x00").decode()
    room = {"v16": {"static": {
        "id": "r", "title": "t", "description": "d", "participants": [],
        "nodes": [{"id": "cred", "name": "cred", "kind": {"leaf": {"isRequired": True, "kind": {"raw": {}}}}},
                  {"id": "imp", "name": "Imp", "kind": {"computation": {"kind": {"importConnector": {
                      "kind": {"snowflake": {"warehouseName": "WH", "databaseName": "DB", "schemaName": "PUBLIC",
                                             "tableName": "Sales", "stageName": "stage"}},
                      "credentialsDependency": "cred", "specificationId": "python"}}}}}],
        "enableDevelopment": False, "enclaveRootCertificatePem": "",
        "enclaveSpecifications": [{"id": i, "attestationProtoBase64": attestation, "workerProtocol": 1}
                                  for i in ("kelvarion.driver", "python")],
        "dcrSecretIdBase64": None, "enableServersideWasmValidation": False, "enableTestDatasets": False,
        "enablePostWorker": False, "enableSqliteWorker": False, "enableSafePythonWorkerStacktrace": False,
        "enableAllowEmptyFilesInValidation": False, "enableAirlock": False}}}
    files = compiled_static_files(json.dumps(room))
    assert files["imp_main_script"] == WRAPPER.read_bytes()
    assert files["imp_main_script_wrapped"] == IMPORT.read_bytes()
    assert files["imp_script_1"] == SCHEMA_MODULE.read_bytes()
    run, calls = run_import(snowflake_enclave, [("stage/a.csv", "x,1\n")], COLUMNS[:2],
                            config=files["imp_script_0"].decode())
    assert run.status == 0, run.log
    assert (snowflake_enclave.output / "dataset.csv").read_text() == "x,1\n"
    assert calls[0][1]["warehouse"] == "WH" and statements(calls)[-1] == ("DESCRIBE TABLE IDENTIFIER(%s)", ["Sales"])
