"""Data-science versions 16 and 15 end to end through the module: rooms and commits in, platform
messages out, decoded by the independent protobuf oracle (tests/proto/oracle, compiled here for
Google's Python runtime); verification, commits on a returned context, the upgrade from version 15
and the reader's messages that name the version's records.
"""

import base64
import gc
import hashlib
import importlib
import json
import os
import subprocess
import sys
from pathlib import Path
from types import SimpleNamespace

import pytest

import _vob_py
from support.oracle import payload_of
from support.versions import latest

ROOT = Path(__file__).resolve().parents[2]
PROTO_DIR = ROOT / "tests" / "proto" / "oracle"
SCRIPTS = ROOT / "resources" / "scripts" / "data_science"
PACKAGES = ["attestation", "data_room", "compute_container", "static_content", "compute_sql", "synth_data",
            "compute_s3_sink", "dataset_sink", "data_source_s3", "azure_blob_storage"]
COMPILE = "Failed to compile: "
VERIFY = "Failed to verify: "
LATEST = latest("data_science")


@pytest.fixture(scope="module")
def pb(tmp_path_factory):
    out = tmp_path_factory.mktemp("ds16_pb2")
    protos = [str(PROTO_DIR / f"{name}.proto") for name in PACKAGES]
    subprocess.run([sys.executable, "-m", "grpc_tools.protoc", f"-I{PROTO_DIR}", f"--python_out={out}", *protos],
                   check=True)
    sys.path.insert(0, str(out))
    try:
        return SimpleNamespace(**{name: importlib.import_module(f"{name}_pb2") for name in PACKAGES})
    finally:
        sys.path.remove(str(out))


# ---------------------------------------------------------------------------------------------
# Wire helpers

def varint(n):
    out = bytearray()
    while n >= 0x80:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    out.append(n)
    return bytes(out)


def delimited(payload):
    return varint(len(payload)) + payload


def parse(message_class, data):
    message = message_class()
    message.ParseFromString(payload_of(data))
    return message


# ---------------------------------------------------------------------------------------------
# Rooms

PROTOCOLS = {"driver": 1, "python": 2, "sql": 3, "synth": 4, "kelvarion.driver": 5, "s3": 6}


def attestation(pb, tag=b"enclave"):
    spec = pb.attestation.AttestationSpecification(
        intelDcap=pb.attestation.AttestationSpecificationIntelDcap(mrenclave=tag, accept_debug=True))
    return spec


def enclave_spec(pb, spec_id, protocol):
    encoded = delimited(attestation(pb, spec_id.encode()).SerializeToString())
    return {"id": spec_id, "attestationProtoBase64": base64.b64encode(encoded).decode(), "workerProtocol": protocol}


def configuration(pb, nodes, participants=(), specs=None, room_id="r00m", **overrides):
    specs = PROTOCOLS if specs is None else specs
    config = {
        "id": room_id, "title": "Room title", "description": "About the room",
        "participants": list(participants), "nodes": list(nodes), "enableDevelopment": False,
        "enclaveRootCertificatePem": "-----BEGIN CERTIFICATE-----",
        "enclaveSpecifications": [enclave_spec(pb, i, p) for i, p in specs.items()],
        "dcrSecretIdBase64": None, "enableServersideWasmValidation": False, "enableTestDatasets": False,
        "enablePostWorker": False, "enableSqliteWorker": False, "enableSafePythonWorkerStacktrace": False,
        "enableAllowEmptyFilesInValidation": False, "enableAirlock": False, "enableForceSparkValidation": False,
    }
    config.update(overrides)
    return config


def static_room(config, version=16):
    return json.dumps({f"v{version}": {"static": config}})


def interactive_room(config, commits=(), version=16):
    return json.dumps({f"v{version}": {"interactive": {
        "initialConfiguration": config, "commits": list(commits), "enableAutomergeFeature": True}}})


def node(node_id, name, kind):
    return {"id": node_id, "name": name, "kind": kind}


def computation(node_id, name, kind, payload):
    return node(node_id, name, {"computation": {"kind": {kind: payload}}})


def raw_leaf(node_id, name=None):
    return node(node_id, name or node_id, {"leaf": {"isRequired": True, "kind": {"raw": {}}}})


def table_leaf(node_id, name=None, drop_invalid_rows=False):
    return node(node_id, name or node_id, {"leaf": {"isRequired": False, "kind": {"table": {
        "columns": [{"name": "a", "dataFormat": {"isNullable": False, "dataType": "string"},
                     "validation": {"name": "a", "formatType": "STRING", "allowNull": False}}],
        "validationNode": {"staticContentSpecificationId": "driver", "pythonSpecificationId": "python",
                           "validation": {}, "dropInvalidRows": drop_invalid_rows}}}}})


def sql(node_id, name, tables=(), spec="sql"):
    return computation(node_id, name, "sql", {
        "specificationId": spec, "statement": "SELECT 1", "privacyFilter": None,
        "dependencies": [{"tableName": table, "nodeId": source} for table, source in tables]})


def python_script(node_id, name, dependencies=(), environment=None, additional=()):
    return computation(node_id, name, "scripting", {
        "staticContentSpecificationId": "driver", "scriptingSpecificationId": "python",
        "scriptingLanguage": {"python": {"customVirtualEnvironmentId": environment}}, "output": "/output",
        "mainScript": {"name": "main.py", "content": "print('hi')\n"},
        "additionalScripts": [{"name": n, "content": c} for n, c in additional],
        "dependencies": list(dependencies), "enableLogsOnError": True, "enableLogsOnSuccess": False})


def r_script(node_id, name):
    return computation(node_id, name, "scripting", {
        "staticContentSpecificationId": "driver", "scriptingSpecificationId": "python", "scriptingLanguage": "r",
        "output": "/output", "mainScript": {"name": "main.R", "content": "1 + 1\n"}, "additionalScripts": [],
        "dependencies": [], "enableLogsOnError": False, "enableLogsOnSuccess": True,
        "minimumContainerMemorySize": 1024, "extraChunkCacheSizeToAvailableMemoryRatio": 0.5})


def sqlite(node_id, name, tables=()):
    return computation(node_id, name, "sqlite", {
        "staticContentSpecificationId": "driver", "sqliteSpecificationId": "python", "statement": "SELECT 2",
        "dependencies": [{"tableName": table, "nodeId": source} for table, source in tables],
        "enableLogsOnError": True, "enableLogsOnSuccess": True})


def synthetic(node_id, name, dependency):
    return computation(node_id, name, "syntheticData", {
        "staticContentSpecificationId": "driver", "synthSpecificationId": "synth",
        "columns": [{"index": 0, "name": "a", "shouldMaskColumn": True,
                     "dataFormat": {"isNullable": False, "dataType": "string"}, "maskType": "email"},
                    {"index": 1, "name": None, "shouldMaskColumn": False,
                     "dataFormat": {"isNullable": True, "dataType": "float"}, "maskType": "name"}],
        "dependency": dependency, "outputOriginalDataStatistics": True, "epsilon": 1.5,
        "enableLogsOnError": True, "enableLogsOnSuccess": False})


def match(node_id, name, dependencies):
    query = {"query": {"==": [{"var": "a.x"}, {"var": "b.y"}]}, "round": 7, "other": []}
    return computation(node_id, name, "match", {
        "staticContentSpecificationId": "driver", "specificationId": "python", "output": "/output",
        "dependencies": list(dependencies), "config": json.dumps(query),
        "enableLogsOnError": False, "enableLogsOnSuccess": True})


def environment(node_id, name, requirements="pandas==2.2.0\n"):
    return computation(node_id, name, "environment", {"kind": {"python": {
        "staticContentSpecificationId": "driver", "scriptingSpecificationId": "python",
        "requirementsTxtContent": requirements, "minimumContainerMemorySize": 4096}}})


def s3_sink(node_id, name, credentials, upload, provider="Aws", region="eu-west-1"):
    return computation(node_id, name, "s3Sink", {
        "specificationId": "s3", "endpoint": "https://s3.example", "region": region,
        "credentialsDependencyId": credentials, "uploadDependencyId": upload, "s3Provider": provider})


def preview(node_id, name, dependency, quota=1000):
    return computation(node_id, name, "preview", {"dependency": dependency, "quotaBytes": quota})


def dataset_sink(node_id, name, key, source, input_type):
    return computation(node_id, name, "datasetSink", {
        "input": {"dependency": source, "datasetName": "Stored", "inputDataType": input_type},
        "encryptionKeyDependency": {"dependency": key, "isKeyHexEncoded": True},
        "specificationId": "s3", "datasetImportId": "import-1"})


def import_connector(node_id, name, kind, credentials="cred"):
    return computation(node_id, name, "importConnector",
                       {"kind": kind, "credentialsDependency": credentials, "specificationId": "python"})


SNOWFLAKE = {"snowflake": {"warehouseName": "WH", "databaseName": "DB", "schemaName": "PUBLIC",
                           "tableName": "Sales \"2024\"", "stageName": "stage"}}


def export_connector(node_id, name, kind, dependency, export_type, credentials=None):
    return computation(node_id, name, "exportConnector", {
        "kind": kind, "credentialsDependency": {"user": credentials} if credentials else "vevarazDsp",
        "specificationId": "s3", "dependency": {"name": dependency, "exportType": export_type}})


BASE_NODES = [raw_leaf("cred", "Cred"), table_leaf("tab", "Tab"), sql("q", "Q", [("t", "tab")])]


def compile_room(pb, nodes, version=16, **config):
    output = _vob_py.compile_data_science_data_room(static_room(configuration(pb, nodes, **config), version))
    return parse(pb.data_room.DataRoom, output.data_room), output


def compile_failure(text, function=_vob_py.compile_data_science_data_room, *more):
    with pytest.raises(OSError) as raised:
        function(text, *more)
    assert len(raised.value.args) == 1
    return raised.value.args[0]


def elements_of(data_room):
    return list(data_room.initial_configuration.elements)


def by_id(data_room):
    found = {}
    for element in elements_of(data_room):
        found.setdefault(element.id, element)
    return found


def node_elements(pb, nodes, **config):
    """The elements that the last of `nodes` adds after BASE_NODES (all compiled in one room)."""
    data_room, _ = compile_room(pb, BASE_NODES + nodes, **config)
    everything = elements_of(data_room)
    base, _ = compile_room(pb, BASE_NODES, **config)
    before = len(elements_of(base)) - 1  # up to and without "authentication_method"
    added = everything[before:]
    end = next(i for i, element in enumerate(added) if element.id == "authentication_method")
    return added[:end]


def branch(element):
    assert element.WhichOneof("element") == "computeNode"
    assert element.computeNode.WhichOneof("node") == "branch"
    return element.computeNode.branch


def static_file(pb, element):
    b = branch(element)
    assert b.output_format == pb.data_room.ComputeNodeOutputFormat.Value("RAW") and not b.dependencies
    return parse(pb.static_content.StaticContentConfiguration, b.config).static_content.content


def image(pb, element):
    b = branch(element)
    assert b.output_format == pb.data_room.ComputeNodeOutputFormat.Value("ZIP")
    return parse(pb.compute_container.ContainerWorkerConfiguration, b.config).static_image


def mounts(static_image):
    return [(m.path, m.dependency) for m in static_image.mount_points]


# ---------------------------------------------------------------------------------------------
# The node kinds

KIND_ELEMENTS = [
    pytest.param(raw_leaf("r", "R"), [("r", "R")], id="raw-leaf"),
    pytest.param(sql("q2", "Q2", [("t", "tab")]), [("q2", "Q2")], id="sql"),
    pytest.param(sqlite("s", "S", [("a", "tab")]), [("s_configuration", "S_configuration"), ("s_container", "S")],
                 id="sqlite"),
    pytest.param(python_script("p", "P", additional=[("util.py", "x = 1\n")]),
                 [("p_script_0", "util.py"), ("p_main_script", "main.py"), ("p_main_script_wrapped", "main.py_wrapped"),
                  ("p_container", "P")], id="python"),
    pytest.param(r_script("rs", "RS"), [("rs_main_script", "main.R"), ("rs_container", "RS")], id="r"),
    pytest.param(synthetic("y", "Y", "tab"), [("y_configuration", "Y_configuration"), ("y_container", "Y")],
                 id="synthetic"),
    pytest.param(match("m", "M", ["tab", "q"]),
                 [("m_matching_config", "m_matching_config"), ("m_script", "m_script"),
                  ("m_match_node", "m_match_node"), ("m_match_filter_script", "m_match_filter_script"),
                  ("m_match_filter_node", "M")], id="match"),
    pytest.param(environment("e", "E"),
                 [(f"e_env_{suffix}", f"e_env_{suffix}") for suffix in
                  ("creation_script", "requirements", "create", "report", "activation_script")], id="environment"),
    pytest.param(s3_sink("k", "K", "cred", "q"), [("k", "K")], id="s3-sink"),
    pytest.param(preview("v", "V", "q"), [("v", "V")], id="preview"),
    pytest.param(dataset_sink("d", "D", "cred", "q", {"raw": []}), [("d", "D")], id="dataset-sink"),
    pytest.param(import_connector("i", "I", {"azure": []}), [("i", "I")], id="import-azure"),
    pytest.param(import_connector("i", "I", SNOWFLAKE),
                 [(f"snowflake-python-environment_env_{suffix}", f"snowflake-python-environment_env_{suffix}")
                  for suffix in ("creation_script", "requirements", "create", "report", "activation_script")]
                 + [("i_script_0", "snowflake-config"), ("i_script_1", "compute_sql_pb2.py"),
                    ("i_main_script", "snowflake_import"), ("i_main_script_wrapped", "snowflake_import_wrapped"),
                    ("i_container", "I")], id="import-snowflake"),
    pytest.param(export_connector("x", "X", {"gcs": {"objectKey": None, "bucket": "b"}}, "q", {"zipAllFiles": []}),
                 [("x", "X")], id="export-gcs"),
]


@pytest.mark.parametrize("added, expected", KIND_ELEMENTS)
def test_every_node_kind_appends_its_elements_in_order(pb, added, expected):
    elements = node_elements(pb, [added])
    assert [(e.id, e.computeNode.node_name) for e in elements] == expected


def test_room_elements_come_in_the_fixed_order(pb):
    participants = [{"user": "b@x", "permissions": []}, {"user": "a@x", "permissions": [{"manager": {}}]}]
    data_room, output = compile_room(pb, [raw_leaf("z"), raw_leaf("a")], participants=participants,
                                     specs={"s2": 9, "s1": 8})
    assert [e.id for e in elements_of(data_room)] == ["s2", "s1", "z", "a", "authentication_method",
                                                      "participant_b@x", "participant_a@x"]
    assert (data_room.id, data_room.name, data_room.description) == ("r00m", "Room title", "About the room")
    assert data_room.governance_protocol.WhichOneof("policy") == "staticDataRoomPolicy"
    assert elements_of(data_room)[0].attestationSpecification == attestation(pb, b"s2")
    auth = by_id(data_room)["authentication_method"].authenticationMethod
    assert auth.qj_pki.root_certificate_pem == b"-----BEGIN CERTIFICATE-----"
    assert not auth.HasField("dcr_secret") and not auth.HasField("personal_pki")
    assert output.commits == []


def test_table_leaf_is_validated_by_the_newest_generation(pb):
    data_room, _ = compile_room(pb, [table_leaf("t", "T", drop_invalid_rows=True)], enableForceSparkValidation=True)
    elements = by_id(data_room)
    leaf = elements["t_leaf"].computeNode
    assert (leaf.node_name, leaf.WhichOneof("node"), leaf.leaf.is_required) == ("T_leaf", "leaf", False)
    for suffix in ("_validation", "_validation_check", "_validation_report", "_validation_config", "_validation_args"):
        assert "t" + suffix in elements
    requirements = static_file(pb, elements["__validation_python_env_env_requirements"])
    assert requirements == b"qj_validation==0.2.1\n"
    args = json.loads(static_file(pb, elements["t_validation_args"]))
    assert args == {"should_write_parquet": False, "force_spark_validation": True, "should_drop_invalid_rows": True}
    validation = branch(elements["t_validation"])
    assert validation.attestation_specification_id == "python" and validation.protocol.version == 2


def test_sql_reads_tables_through_their_enclave_nodes(pb):
    (element,) = node_elements(pb, [sql("q2", "Q2", [("t", "tab"), ("s", "q"), ("u", "tab")])])
    b = branch(element)
    config = parse(pb.compute_sql.SqlWorkerConfiguration, b.config).computation
    assert config.sqlStatement == "SELECT 1" and not config.HasField("privacySettings")
    assert [(m.table, m.dependency) for m in config.tableDependencyMappings] == [
        ("t", "tab_validation"), ("s", "q"), ("u", "tab_validation")]
    assert list(b.dependencies) == ["tab_validation", "tab_validation_check", "q", "tab_validation",
                                    "tab_validation_check"]
    assert b.output_format == pb.data_room.ComputeNodeOutputFormat.Value("ZIP")
    assert (b.attestation_specification_id, b.protocol.version) == ("sql", 3)


def test_sqlite_runs_the_sql_worker_in_a_container(pb):
    configuration_element, container = node_elements(pb, [sqlite("s", "S", [("a", "tab"), ("b", "q")])])
    config = pb.compute_sql.SqlWorkerConfiguration()
    config.ParseFromString(payload_of(static_file(pb, configuration_element)))
    assert [(m.table, m.dependency) for m in config.computation.tableDependencyMappings] == [
        ("a", "tab_validation"), ("b", "q")]
    run = image(pb, container)
    assert list(run.command) == ["run-sql-worker", "--input", "Tab", "--input", "Q", "--config", "S_configuration"]
    assert mounts(run) == [("Tab", "tab_validation"), ("Q", "q"), ("S_configuration", "s_configuration")]
    assert list(branch(container).dependencies) == ["tab_validation", "q", "s_configuration", "tab_validation_check"]
    assert (run.minimum_container_memory_size, run.extra_chunk_cache_size_to_available_memory_ratio) == (2147483648, 1.0)
    assert run.output_path == "/output" and not run.HasField("proxy_configuration")


def test_python_script_runs_through_the_wrapper_in_its_environment(pb):
    elements = node_elements(pb, [environment("env", "Env"), match("m0", "M0", ["tab", "q"]),
                                  python_script("p", "P", ["tab", "m0"], "env", [("util.py", "x = 1\n")])])
    named = {e.id: e for e in elements}
    wrapper = (SCRIPTS / "scripting" / "python_wrapper.py").read_bytes()
    assert static_file(pb, named["p_main_script"]) == wrapper
    assert static_file(pb, named["p_main_script_wrapped"]) == b"print('hi')\n"
    run = image(pb, named["p_container"])
    assert list(run.command) == ["bash", "/input/env_activation.sh", "/input/script.py"]
    assert mounts(run) == [("script.py", "p_main_script"), ("code/util.py", "p_script_0"), ("Tab", "tab_validation"),
                           ("M0", "m0_match_node"), ("__main_script.py", "p_main_script_wrapped"),
                           ("custom_environment", "env_env_create"), ("env_activation.sh", "env_env_activation_script")]
    assert list(branch(named["p_container"]).dependencies) == [
        "p_main_script", "p_script_0", "tab_validation", "tab_validation_check", "m0_match_node",
        "p_main_script_wrapped", "env_env_create", "env_env_activation_script"]
    assert (run.enable_logs_on_error, run.enable_logs_on_success) == (True, False)
    assert not run.HasField("minimum_container_memory_size") and not run.HasField("proxy_configuration")


def test_r_script_runs_the_users_script_itself(pb):
    main, container = node_elements(pb, [r_script("rs", "RS")])
    assert static_file(pb, main) == b"1 + 1\n"
    run = image(pb, container)
    assert list(run.command) == ["Rscript", "/input/script.R"] and mounts(run) == [("script.R", "rs_main_script")]
    assert (run.minimum_container_memory_size, run.extra_chunk_cache_size_to_available_memory_ratio) == (1024, 0.5)


def test_synthetic_data_masks_the_chosen_columns(pb):
    settings_element, container = node_elements(pb, [synthetic("y", "Y", "tab")])
    settings = pb.synth_data.SynthDataWorkerConfiguration()
    settings.ParseFromString(payload_of(static_file(pb, settings_element)))
    assert len(settings.columns) == 1
    column = settings.columns[0]
    assert (column.index, column.format.primitive_type, column.format.nullable, column.mask.mask_type) == (0, 1, False, 7)
    assert settings.output_original_data_statistics and settings.epsilon == 1.5
    run = image(pb, container)
    assert list(run.command) == ["generate-synth-data"]
    assert mounts(run) == [("config", "y_configuration"), ("input", "tab_validation")]
    assert list(branch(container).dependencies) == ["y_configuration", "tab_validation", "tab_validation_check"]


def test_match_writes_its_settings_and_filters_the_matched_rows(pb):
    named = {e.id: e for e in node_elements(pb, [match("m", "M", ["tab", "q"])])}
    assert static_file(pb, named["m_matching_config"]) == (
        b'{"query":{"==":[{"var":"a.x"},{"var":"b.y"}]},"round":100,"epsilon":1,"sensitivity":10,'
        b'"dependency_paths":["Tab","Q"]}')
    assert static_file(pb, named["m_script"]) == (SCRIPTS / "matching" / "match.py").read_bytes()
    run = image(pb, named["m_match_node"])
    assert list(run.command) == ["python3", "/input/match.py"]
    assert mounts(run) == [("Tab", "tab_validation"), ("Q", "q"), ("matching_node_config.json", "m_matching_config"),
                           ("match.py", "m_script")]
    assert list(branch(named["m_match_node"]).dependencies) == [
        "tab_validation", "tab_validation_check", "q", "m_matching_config", "m_script"]
    run = image(pb, named["m_match_filter_node"])
    assert mounts(run) == [("match_results", "m_match_node"), ("match_filter.py", "m_match_filter_script")]
    assert list(branch(named["m_match_filter_node"]).dependencies) == ["m_match_node", "m_match_filter_script"]


def test_environment_node_builds_its_requirements(pb):
    named = {e.id: e for e in node_elements(pb, [environment("e", "E", "")])}
    assert static_file(pb, named["e_env_requirements"]) == b""
    create = image(pb, named["e_env_create"])
    assert create.minimum_container_memory_size == 4096 and create.HasField("proxy_configuration")
    assert branch(named["e_env_activation_script"]).attestation_specification_id == "driver"


def test_sinks_and_previews_configure_one_platform_worker(pb):
    (sink,) = node_elements(pb, [s3_sink("k", "K", "cred", "tab", provider="Gcs", region="")])
    config = parse(pb.compute_s3_sink.S3SinkWorkerConfiguration, branch(sink).config)
    assert (config.endpoint, config.region, config.s3_provider) == ("https://s3.example", "", 1)
    assert [(o.dependency, o.WhichOneof("format")) for o in config.objects] == [("tab_validation", "zip")]
    assert config.objects[0].zip.WhichOneof("selection") == "all_files"
    assert config.dependency.dependency == "cred"
    assert list(branch(sink).dependencies) == ["cred", "tab_validation"]

    (airlock,) = node_elements(pb, [python_script("p", "P"), preview("v", "V", "p", 1000)])[-1:]
    assert airlock.computeNode.WhichOneof("node") == "airlock"
    assert (airlock.computeNode.airlock.quota_bytes, airlock.computeNode.airlock.airlocked_dependency) == (
        1000, "p_container")


@pytest.mark.parametrize("input_type, files", [
    ({"zip": {"files": ["inner.csv"]}}, [("inner.csv", "Stored")]),
    ({"zip": {"files": ["a.csv", "b.csv"]}}, [("a.csv", None), ("b.csv", None)]),
    ({"zip": {"files": []}}, []),
])
def test_dataset_sink_stores_a_single_selected_file_under_the_dataset_name(pb, input_type, files):
    (element,) = node_elements(pb, [dataset_sink("d", "D", "tab", "q", input_type)])
    config = parse(pb.dataset_sink.DatasetSinkWorkerConfiguration, branch(element).config)
    (sink_input,) = config.inputs
    assert (sink_input.dependency, sink_input.name) == ("q", "Stored")
    selected = sink_input.zip.files.files
    assert [(f.name, f.rename if f.HasField("rename") else None) for f in selected] == files
    assert (config.encryption_key_dependency, config.dataset_import_id, config.is_key_hex_encoded) == (
        "tab_validation", "import-1", True)
    assert list(branch(element).dependencies) == ["tab_validation", "tab_validation_check", "q"]


@pytest.mark.parametrize("kind, source, provider", [
    ({"aws": {"objectKey": "k/o.csv", "bucket": "bucket", "region": "eu-west-1"}}, ("bucket", "eu-west-1", "k/o.csv"),
     0),
    ({"gcs": {"objectKey": "o.csv", "bucket": "bucket"}}, ("bucket", "", "o.csv"), 1),
])
def test_object_store_imports_read_one_object(pb, kind, source, provider):
    (element,) = node_elements(pb, [import_connector("i", "I", kind)])
    config = parse(pb.data_source_s3.DataSourceS3WorkerConfiguration, branch(element).config)
    assert (config.source.bucket, config.source.region, config.source.object_key) == source
    assert (config.credentials_dependency, config.s3_provider) == ("cred", provider)
    assert list(branch(element).dependencies) == ["cred"]
    assert (branch(element).attestation_specification_id, branch(element).protocol.version) == ("python", 2)


def test_azure_import_names_only_its_credentials(pb):
    (element,) = node_elements(pb, [import_connector("i", "I", {"azure": []})])
    config = parse(pb.azure_blob_storage.AzureBlobStorageWorkerConfiguration, branch(element).config)
    assert config.credentials_dependency == "cred" and config.WhichOneof("action") == "download"


def test_snowflake_import_runs_the_embedded_script_in_its_own_environment(pb):
    named = {e.id: e for e in node_elements(pb, [import_connector("i", "I", SNOWFLAKE)])}
    environment_id = "snowflake-python-environment"
    assert static_file(pb, named[f"{environment_id}_env_requirements"]) == b"snowflake-connector-python==3.15.0"
    assert branch(named[f"{environment_id}_env_requirements"]).attestation_specification_id == "kelvarion.driver"
    assert branch(named[f"{environment_id}_env_create"]).attestation_specification_id == "python"
    assert static_file(pb, named["i_script_0"]) == (
        b'{"credentialsDependency":"cred","databaseName":"DB","schemaName":"PUBLIC","stageName":"stage",'
        b'"tableName":"Sales \\"2024\\"","warehouseName":"WH"}')
    assert static_file(pb, named["i_script_1"]) == (SCRIPTS / "v16" / "compute_sql_pb2.py").read_bytes()
    assert static_file(pb, named["i_main_script"]) == (SCRIPTS / "scripting" / "python_wrapper.py").read_bytes()
    assert static_file(pb, named["i_main_script_wrapped"]) == (SCRIPTS / "v16" / "snowflake_import.py").read_bytes()
    run = image(pb, named["i_container"])
    assert list(run.command) == ["bash", "/input/env_activation.sh", "/input/script.py"]
    assert mounts(run) == [
        ("script.py", "i_main_script"), ("code/snowflake-config", "i_script_0"), ("code/compute_sql_pb2.py", "i_script_1"),
        ("Cred", "cred"), ("__main_script.py", "i_main_script_wrapped"),
        ("custom_environment", f"{environment_id}_env_create"),
        ("env_activation.sh", f"{environment_id}_env_activation_script")]
    assert run.proxy_configuration.WhichOneof("configuration") == "default"
    assert (run.enable_logs_on_error, run.enable_logs_on_success) == (True, False)
    # Dependents read the import from its container.
    (dependent,) = node_elements(pb, [import_connector("i", "I", SNOWFLAKE), sql("q2", "Q2", [("t", "i")])])[-1:]
    assert list(branch(dependent).dependencies) == ["i_container"]


def test_two_snowflake_imports_share_the_environment_ids(pb):
    elements = node_elements(pb, [import_connector("i", "I", SNOWFLAKE), import_connector("j", "J", SNOWFLAKE)])
    ids = [e.id for e in elements]
    assert ids.count("snowflake-python-environment_env_create") == 2 and "j_container" in ids


@pytest.mark.parametrize("kind, export_type, credentials, endpoint, region, obj, dependencies", [
    ({"aws": {"objectKey": "k", "bucket": "bk", "region": "eu-west-1"}}, {"raw": []}, "cred",
     "https://bk.s3.eu-west-1.amazonaws.com", "eu-west-1", ("raw", "k", None), ["cred", "q", "q"]),
    ({"aws": {"objectKey": "k", "bucket": "bk", "region": "eu-west-1"}}, {"zipSingleFile": "f.csv"}, "cred",
     "https://bk.s3.eu-west-1.amazonaws.com", "eu-west-1", ("zip", "k", "f.csv"), ["cred", "q"]),
    ({"aws": {"objectKey": None, "bucket": "bk", "region": "eu-west-1"}}, {"zipAllFiles": []}, None,
     "https://bk.s3.eu-west-1.amazonaws.com", "eu-west-1", ("zip", None, None), ["q", "q"]),
    ({"gcs": {"objectKey": "k", "bucket": "bk"}}, {"raw": []}, "cred", "https://bk.storage.googleapis.com", "",
     ("raw", "k", None), ["cred", "q"]),
])
def test_object_store_exports_upload_through_the_s3_sink(pb, kind, export_type, credentials, endpoint, region, obj,
                                                        dependencies):
    (element,) = node_elements(pb, [export_connector("x", "X", kind, "q", export_type, credentials)])
    config = parse(pb.compute_s3_sink.S3SinkWorkerConfiguration, branch(element).config)
    assert (config.endpoint, config.region, config.s3_provider) == (endpoint, region, 0 if "aws" in kind else 1)
    (uploaded,) = config.objects
    form = uploaded.WhichOneof("format")
    if form == "raw":
        shape = ("raw", uploaded.raw.object_key, None)
    elif uploaded.zip.WhichOneof("selection") == "single_file":
        shape = ("zip", uploaded.zip.single_file.object_key, uploaded.zip.single_file.file_name)
    else:
        shape = ("zip", None, None)
    assert uploaded.dependency == "q" and shape == obj
    if credentials:
        assert config.dependency.dependency == "cred"
    else:
        assert config.WhichOneof("credentials") == "predefined"
    assert list(branch(element).dependencies) == dependencies


def test_azure_export_uploads_one_file(pb):
    (element,) = node_elements(pb, [export_connector("x", "X", {"azure": []}, "q", {"zipSingleFile": "f.csv"}, "cred")])
    config = parse(pb.azure_blob_storage.AzureBlobStorageWorkerConfiguration, branch(element).config)
    assert config.credentials_dependency == "cred"
    upload = config.upload.blob
    assert (upload.dependency, upload.zip.single_file.file_name) == ("q", "f.csv")


# ---------------------------------------------------------------------------------------------
# Permissions

def permissions_of(element):
    out = []
    for permission in element.userPermission.permissions:
        kind = permission.WhichOneof("permission")
        inner = getattr(permission, kind)
        target = next((value for _, value in inner.ListFields()), None)
        out.append((kind, target))
    return out


BASIC = [("retrieveDataRoomStatusPermission", None), ("retrieveAuditLogPermission", None),
         ("retrieveDataRoomPermission", None), ("retrievePublishedDatasetsPermission", None),
         ("dryRunPermission", None), ("casAuxiliaryStatePermission", None), ("readAuxiliaryStatePermission", None)]


def test_participant_permissions_name_the_nodes_that_hold_results(pb):
    nodes = [table_leaf("sales", "Sales"), python_script("report", "Report"), match("m", "M", ["sales", "report"]),
             import_connector("imp", "Imp", SNOWFLAKE, "cred"), environment("env", "Env"), raw_leaf("cred")]
    roles = [{"dataOwner": {"nodeId": "sales"}}, {"analyst": {"nodeId": "report"}}, {"manager": {}},
             {"analyst": {"nodeId": "m"}}, {"analyst": {"nodeId": "imp"}}, {"analyst": {"nodeId": "env"}},
             {"dataOwner": {"nodeId": "cred"}}]
    data_room, _ = compile_room(pb, nodes, participants=[{"user": "u@x", "permissions": roles}],
                                enableDevelopment=True)
    element = by_id(data_room)["participant_u@x"]
    assert element.userPermission.email == "u@x"
    assert element.userPermission.authentication_method_id == "authentication_method"
    execute, retrieve = "executeComputePermission", "retrieveComputeResultPermission"
    assert permissions_of(element) == BASIC + [("executeDevelopmentComputePermission", None)] + [
        ("leafCrudPermission", "sales_leaf"), (execute, "sales_validation"), (retrieve, "sales_validation"),
        (retrieve, "sales_validation_check"), (execute, "sales_validation_check"),
        (retrieve, "sales_validation_report"), (execute, "sales_validation_report"),
        (execute, "report_container"), (retrieve, "report_container"),
        ("updateDataRoomStatusPermission", None),
        (execute, "m_match_filter_node"), (retrieve, "m_match_filter_node"),
        (execute, "imp_container"), (retrieve, "imp_container"),
        (execute, "env_env_create"), (retrieve, "env_env_create"), (execute, "env_env_report"), (retrieve, "env_env_report"),
        ("leafCrudPermission", "cred"), (execute, "cred"), (retrieve, "cred")]


# ---------------------------------------------------------------------------------------------
# Failures

def post_node(node_id="post"):
    return computation(node_id, "Post", "post", {"specificationId": "s3", "dependency": "q", "useMockBackend": False})


FAILURES = [
    pytest.param([post_node()], "Post computation nodes no longer supported", id="post"),
    pytest.param([sql("q2", "Q2", spec="nope")], "No enclave specification found for 'nope'", id="sql-spec"),
    pytest.param([sql("q2", "Q2", [("t", "ghost")], spec="nope")], "No node found for 'ghost'", id="sql-table-first"),
    pytest.param([environment("e", "E") | {"kind": {"computation": {"kind": {"environment": {"kind": {"python": {
        "staticContentSpecificationId": "nope", "scriptingSpecificationId": "python",
        "requirementsTxtContent": ""}}}}}}}], "no enclave specification found for 'nope'", id="environment-spec"),
    pytest.param([python_script("p", "P", ["ghost"])], "Node not found", id="script-dependency"),
    pytest.param([s3_sink("k", "K", "cred", "q", region="")], "AWS S3Sink Computation requires region to be set",
                 id="s3-region"),
    pytest.param([s3_sink("k", "K", "ghost", "nobody", region="")], "No node found for 'ghost'", id="s3-credentials"),
    pytest.param([import_connector("i", "I", {"aws": {"objectKey": None, "bucket": "b", "region": "r"}})],
                 "Object key not provided", id="import-key"),
    pytest.param([import_connector("i", "I", SNOWFLAKE, "tab")], "Node not found", id="snowflake-table-credentials"),
    pytest.param([export_connector("x", "X", {"azure": []}, "q", {"zipAllFiles": []})],
                 "Exporting multiple zip files to Azure is not supported", id="azure-all-files"),
    pytest.param([export_connector("x", "X", {"azure": []}, "q", {"raw": []})],
                 "Azure export worker requires credentials to be specified in terms of a dependency id",
                 id="azure-credentials"),
    pytest.param([export_connector("x", "X", {"gcs": {"objectKey": None, "bucket": "b"}}, "q", {"raw": []}, "cred")],
                 "Object key not provided", id="export-key"),
    pytest.param([match("m", "M", ["tab"]) | {"kind": {"computation": {"kind": {"match": {
        "staticContentSpecificationId": "driver", "specificationId": "python", "output": "", "dependencies": [],
        "config": "{}", "enableLogsOnError": False, "enableLogsOnSuccess": False}}}}}],
        "Failed to deserialise Match node config", id="match-config"),
]


@pytest.mark.parametrize("nodes, message", FAILURES)
def test_node_failures_fail_the_compile(pb, nodes, message):
    assert compile_failure(static_room(configuration(pb, BASE_NODES + nodes))) == COMPILE + message


def test_snowflake_import_needs_the_driver_specification(pb):
    specs = {k: v for k, v in PROTOCOLS.items() if k != "kelvarion.driver"}
    text = static_room(configuration(pb, BASE_NODES + [import_connector("i", "I", SNOWFLAKE)], specs=specs))
    assert compile_failure(text) == COMPILE + "no enclave specification found for 'kelvarion.driver'"


@pytest.mark.parametrize("participants, message", [
    ([{"user": "u", "permissions": [{"analyst": {"nodeId": "ghost"}}]}], "No node found for 'ghost'"),
    ([{"user": "u", "permissions": [{"dataOwner": {"nodeId": "q"}}]}], "No node found for 'q'"),
])
def test_permissions_on_unknown_nodes_fail(pb, participants, message):
    assert compile_failure(static_room(configuration(pb, BASE_NODES, participants))) == COMPILE + message


@pytest.mark.parametrize("secret, message", [
    ("!!!!", "Invalid byte 33, offset 0."),
    ("QUJD=", "Encoded text cannot have a 6-bit remainder."),
])
def test_dcr_secret_must_be_base64(pb, secret, message):
    text = static_room(configuration(pb, BASE_NODES, dcrSecretIdBase64=secret))
    assert compile_failure(text) == COMPILE + "Failed to decode dcr secret id: " + message


def test_dcr_secret_and_empty_certificate_reach_the_authentication_method(pb):
    data_room, _ = compile_room(pb, [], dcrSecretIdBase64="", enclaveRootCertificatePem="")
    auth = by_id(data_room)["authentication_method"].authenticationMethod
    assert auth.HasField("dcr_secret") and auth.dcr_secret.dcr_secret_id == b""
    assert auth.HasField("qj_pki") and auth.qj_pki.root_certificate_pem == b""


# Names from the room that end up in file paths or endpoint addresses are checked.
HAZARDS = [
    pytest.param(python_script("p", "P", additional=[("../escape.py", "")]), "Script name '../escape.py'", id="script"),
    pytest.param(python_script("p", "P", additional=[("/etc/passwd", "")]), "Script name '/etc/passwd'",
                 id="absolute-script"),
    pytest.param(dataset_sink("d", "D", "cred", "q", {"zip": {"files": ["../../key"]}}), "File name '../../key'",
                 id="sink-file"),
    pytest.param(export_connector("x", "X", {"aws": {"objectKey": "k", "bucket": "evil.com/x?", "region": "r"}}, "q",
                                  {"raw": []}, "cred"), "Bucket name 'evil.com/x?'", id="bucket"),
    pytest.param(export_connector("x", "X", {"aws": {"objectKey": "k", "bucket": "b", "region": "r.evil.com#"}}, "q",
                                  {"raw": []}, "cred"), "Region 'r.evil.com#'", id="region"),
    pytest.param(export_connector("x", "X", {"gcs": {"objectKey": "k", "bucket": "b@evil.com"}}, "q", {"raw": []}, "cred"),
                 "Bucket name 'b@evil.com'", id="gcs-bucket"),
    pytest.param(export_connector("x", "X", {"aws": {"objectKey": "k", "bucket": "b", "region": "r"}}, "q",
                                  {"zipSingleFile": "../out"}, "cred"), "File name '../out'", id="export-file"),
]


@pytest.mark.parametrize("added, start", HAZARDS)
def test_names_that_become_paths_or_hosts_are_checked(pb, added, start):
    message = compile_failure(static_room(configuration(pb, BASE_NODES + [added])))
    assert message.startswith(COMPILE + start), message


def test_dependency_names_are_checked_as_mount_paths(pb):
    nodes = [raw_leaf("cred", "../../etc"), python_script("p", "P", ["cred"])]
    message = compile_failure(static_room(configuration(pb, nodes)))
    assert message.startswith(COMPILE + "Node name '../../etc'")


# ---------------------------------------------------------------------------------------------
# Reading

READER_CASES = [
    (lambda config: {"static": list(config.values())[:8]},
     "invalid length 8, expected struct DataScienceDataRoomConfigurationV{v} with 17 elements"),
    (lambda config: {"static": 5}, "invalid type: integer `5`, expected struct DataScienceDataRoomConfigurationV{v}"),
    (lambda config: {"interactive": "x"},
     'invalid type: string \\"x\\", expected struct InteractiveDataScienceDataRoomV{v}'),
    (lambda config: {"interactive": [config, [5], False]},
     "invalid type: integer `5`, expected struct DataScienceCommitV{v}"),
    (lambda config: {"interactive": [config, [["c", "n", "00", "00"]], False]},
     "invalid length 4, expected struct DataScienceCommitV{v} with 5 elements"),
    (lambda config: {"interactive": [config, []]},
     "invalid length 2, expected struct InteractiveDataScienceDataRoomV{v} with 3 elements"),
    (lambda config: "static", "invalid type: unit variant, expected newtype variant"),
    (lambda config: {"Static": config}, "unknown variant `Static`, expected `static` or `interactive`"),
]


@pytest.mark.parametrize("version", [15, 16])
@pytest.mark.parametrize("make, message", READER_CASES)
def test_reader_messages_name_the_versions_records(pb, version, make, message):
    text = json.dumps({f"v{version}": make(configuration(pb, []))})
    expected = message.replace("{v}", str(version))
    assert compile_failure(text).startswith(f'Failed to decode input: Error("{expected}"')


def test_a_configuration_of_16_values_takes_the_default_flag(pb):
    config = configuration(pb, [])
    values = list(config.values())[:16]
    output = _vob_py.compile_data_science_data_room(json.dumps({"v16": {"static": values}}))
    assert json.loads(output.high_level)["v16"]["static"] == config


def test_configuration_defaults_and_normalised_writing(pb):
    config = configuration(pb, [], room_id="r")
    del config["enableForceSparkValidation"]
    del config["dcrSecretIdBase64"]
    config["unknownKey"] = {"nested": [1, {"a": None}]}
    output = _vob_py.compile_data_science_data_room(static_room(config))
    written = json.loads(output.high_level)["v16"]["static"]
    assert written["enableForceSparkValidation"] is False and written["dcrSecretIdBase64"] is None
    assert "unknownKey" not in written
    assert output.high_level.startswith(b'{"v16":{"static":{"id":"r","title":')
    assert output.high_level.endswith(b'"enableAirlock":false,"enableForceSparkValidation":false}}}')
    missing = dict(config)
    del missing["enableAirlock"]
    assert "missing field `enableAirlock`" in compile_failure(static_room(missing))


# ---------------------------------------------------------------------------------------------
# Interactive rooms and commits

def commit(commit_id, room_id, pin, added, analysts=(), specs=()):
    return {"id": commit_id, "name": f"Commit {commit_id}", "enclaveDataRoomId": room_id.encode().hex(),
            "historyPin": pin.hex(), "kind": {"addComputation": {"node": added, "analysts": list(analysts),
                                                                  "enclaveSpecifications": list(specs)}}}


def next_pin(room_id, *plain_commits):
    digest = hashlib.sha256(room_id.encode())
    for plain in plain_commits:
        digest.update(hashlib.sha256(plain).digest())
    return digest.digest()


def modifications(pb, configuration_commit):
    out = []
    for modification in configuration_commit.modifications:
        kind = modification.WhichOneof("modification")
        out.append((kind, getattr(modification, kind).element.id))
    return out


PEOPLE = [{"user": "owner@x", "permissions": [{"dataOwner": {"nodeId": "tab"}}]},
          {"user": "analyst@x", "permissions": [{"analyst": {"nodeId": "q"}}]}]


def test_interactive_room_compiles_its_commits_on_a_chained_history(pb):
    room_id = "r00m"
    base = next_pin(room_id)
    first = commit("c1", room_id, base, sql("q2", "Q2", [("t", "tab")]), ["analyst@x", "new@x"],
                   [enclave_spec(pb, "extra", 11)])
    output = _vob_py.compile_data_science_data_room(interactive_room(configuration(pb, BASE_NODES, PEOPLE)))
    data_room = parse(pb.data_room.DataRoom, output.data_room)
    assert data_room.governance_protocol.WhichOneof("policy") == "affectedDataOwnersApprovePolicy"
    assert permissions_of(by_id(data_room)["participant_owner@x"])[7:9] == [
        ("generateMergeSignaturePermission", None), ("mergeConfigurationCommitPermission", None)]

    with_one = _vob_py.compile_data_science_data_room(interactive_room(configuration(pb, BASE_NODES, PEOPLE), [first]))
    (compiled,) = [parse(pb.data_room.ConfigurationCommit, c) for c in with_one.commits]
    assert (compiled.id, compiled.name, compiled.data_room_id, compiled.data_room_history_pin) == (
        "c1", "Commit c1", room_id.encode(), base)
    assert modifications(pb, compiled) == [("add", "extra"), ("add", "q2"), ("add", "participant_new@x"),
                                           ("change", "participant_analyst@x")]
    changed = compiled.modifications[3].change.element
    assert permissions_of(changed)[-4:] == [("executeComputePermission", "q"), ("retrieveComputeResultPermission", "q"),
                                            ("executeComputePermission", "q2"), ("retrieveComputeResultPermission", "q2")]
    assert branch(compiled.modifications[1].add.element).attestation_specification_id == "sql"

    # The second commit builds on the state after the first.
    pin1 = next_pin(room_id, compiled.SerializeToString())
    second = commit("c2", room_id, pin1, python_script("p", "P", ["q2"]), ["new@x"])
    with_two = _vob_py.compile_data_science_data_room(
        interactive_room(configuration(pb, BASE_NODES, PEOPLE), [first, second]))
    assert with_two.commits[0] == with_one.commits[0]
    compiled2 = parse(pb.data_room.ConfigurationCommit, with_two.commits[1])
    assert compiled2.data_room_history_pin == pin1
    assert modifications(pb, compiled2)[-1] == ("change", "participant_new@x")

    # A failing later commit fails the whole room.
    failing = commit("c2", room_id, pin1, post_node())
    assert compile_failure(interactive_room(configuration(pb, BASE_NODES, PEOPLE), [first, failing])) == (
        COMPILE + "Post computation nodes no longer supported")

    # The same commits compiled one by one on returned contexts give the same bytes.
    context = output.commit_context
    for room_commit, expected in zip([first, second], with_two.commits):
        step = _vob_py.compile_data_science_commit(json.dumps({"v16": room_commit}), context)
        assert step.commit == expected
        assert json.loads(step.high_level) == {"v16": room_commit}
        context = step.commit_context


# An OpenSSL configuration that activates the null provider alone: libcrypto then has no SHA-256.
NULL_PROVIDER_ONLY = """openssl_conf = openssl_init
[openssl_init]
providers = provider_section
[provider_section]
null = null_section
[null_section]
activate = 1
"""

WITHOUT_SHA256 = """
import json, sys
import _vob_py

static, interactive, with_commit, added, stored_room, stored_commits = json.load(sys.stdin)

def outcome(function, *arguments):
    try:
        function(*arguments)
        return "ok"
    except OSError as error:
        return error.args[0]

context = _vob_py.compile_data_science_data_room(interactive).commit_context
print(json.dumps([
    outcome(_vob_py.compile_data_science_data_room, static),
    outcome(_vob_py.compile_data_science_data_room, with_commit),
    outcome(_vob_py.compile_data_science_commit, added, context),
    outcome(_vob_py.verify_data_room, bytes.fromhex(stored_room), [bytes.fromhex(c) for c in stored_commits],
            with_commit.encode()),
]))
"""


def test_without_sha256_in_libcrypto_commits_fail_with_the_reason(pb, tmp_path):
    # libcrypto reads its configuration on first use; one that leaves it without SHA-256 must fail
    # the calls that hash history pins, saying why, and leave the process and other calls alone.
    config = configuration(pb, BASE_NODES, PEOPLE)
    first = commit("c1", "r00m", next_pin("r00m"), sql("q2", "Q2", [("t", "tab")]), ["analyst@x"])
    with_commit = interactive_room(config, [first])
    stored = _vob_py.compile_data_science_data_room(with_commit)
    (tmp_path / "openssl.cnf").write_text(NULL_PROVIDER_ONLY)
    environment = dict(os.environ, OPENSSL_CONF=str(tmp_path / "openssl.cnf"),
                       PYTHONPATH=str(Path(_vob_py.__file__).parent))
    arguments = [static_room(config), interactive_room(config), with_commit, json.dumps({"v16": first}),
                 stored.data_room.hex(), [c.hex() for c in stored.commits]]
    result = subprocess.run([sys.executable, "-c", WITHOUT_SHA256], input=json.dumps(arguments), capture_output=True,
                            text=True, env=environment, timeout=60)
    assert result.returncode == 0, result.stderr
    static, room, added, verified = json.loads(result.stdout)
    reason = "Cannot compute history pins: OpenSSL's libcrypto provides no SHA-256 implementation ("
    assert static == "ok"
    assert room.startswith(COMPILE + reason) and added.startswith(COMPILE + reason)
    assert verified.startswith(VERIFY + "encoding to encoded type failed: " + reason)
    assert room.endswith("); its configuration (OPENSSL_CONF or the system's openssl.cnf) must activate a "
                         "provider of SHA-256, such as the default provider")


def test_context_outlives_the_compiled_room(pb):
    # The context takes over the room's nodes and participants: once the output, its text and
    # every other reference are gone, and the memory has been reused, a commit on a node and a
    # participant of the room still compiles to what the room compiled with it gives.
    room_id = "r00m"
    others = [{"user": "other@x", "permissions": [{"manager": {}}]}]
    later = commit("c1", room_id, next_pin(room_id), sql("q2", "Q2", [("t", "tab"), ("u", "q")]),
                   ["analyst@x", "new@x"])
    expected = _vob_py.compile_data_science_data_room(
        interactive_room(configuration(pb, BASE_NODES, PEOPLE), [later])).commits[0]
    output = _vob_py.compile_data_science_data_room(interactive_room(configuration(pb, BASE_NODES, PEOPLE)))
    context = output.commit_context
    del output
    gc.collect()
    for _ in range(3):  # other rooms take the freed memory
        _vob_py.compile_data_science_data_room(interactive_room(configuration(pb, BASE_NODES, others)))
    step = _vob_py.compile_data_science_commit(json.dumps({"v16": later}), context)
    assert step.commit == expected
    # The context given stays as it was: the same commit compiles on it again.
    assert _vob_py.compile_data_science_commit(json.dumps({"v16": later}), context).commit == expected


def test_commit_on_an_older_state(pb):
    room_id = "r00m"
    base = next_pin(room_id)
    output = _vob_py.compile_data_science_data_room(interactive_room(configuration(pb, BASE_NODES, PEOPLE)))
    first = _vob_py.compile_data_science_commit(
        json.dumps({"v16": commit("c1", room_id, base, sql("q2", "Q2"), ["late@x"])}), output.commit_context)
    context = first.commit_context
    # Built on the base pin: analyst records come from the initial participants; one who joined
    # later gets a record with only the new permission.
    older = _vob_py.compile_data_science_commit(
        json.dumps({"v16": commit("c2", room_id, base, sql("q3", "Q3"), ["analyst@x", "late@x"])}), context)
    compiled = parse(pb.data_room.ConfigurationCommit, older.commit)
    assert compiled.data_room_history_pin == base
    assert modifications(pb, compiled) == [("add", "q3"), ("add", "participant_late@x"),
                                           ("change", "participant_analyst@x")]
    late = compiled.modifications[1].add.element
    assert permissions_of(late)[-2:] == [("executeComputePermission", "q3"), ("retrieveComputeResultPermission", "q3")]
    assert len(permissions_of(late)) == len(BASIC) + 2 + 2  # basic, two merge permissions, the analyst pair

    failures = [
        (commit("c3", room_id, base, sql("q2", "Q2")), "Merge conflict: Trying to add node that was added previously"),
        (commit("c3", room_id, next_pin(room_id, parse(pb.data_room.ConfigurationCommit, first.commit)
                                        .SerializeToString(), compiled.SerializeToString()), sql("q", "Q")),
         "Node with id q already exists"),
        (commit("c3", room_id, b"\x01" * 32, sql("q9", "Q9")), "History pin does not refer to an existing history"),
        (commit("c3", room_id, base[:31], sql("q9", "Q9")), "History pin does not refer to an existing history"),
        (dict(commit("c3", room_id, base, sql("q9", "Q9")), historyPin="abc"),
         "Failed to decode history_pin: Odd number of digits"),
        (dict(commit("c3", room_id, base, sql("q9", "Q9")), enclaveDataRoomId="zz"),
         "Failed to decode enclave_data_room_id: Invalid character 'z' at position 0"),
    ]
    for failing, message in failures:
        assert compile_failure(json.dumps({"v16": failing}), _vob_py.compile_data_science_commit,
                               older.commit_context) == COMPILE + message


def test_verification_recompiles_and_compares(pb):
    room_id = "r00m"
    room_commit = commit("c1", room_id, next_pin(room_id), sql("q2", "Q2"), ["new@x"])
    text = interactive_room(configuration(pb, BASE_NODES, PEOPLE), [room_commit])
    output = _vob_py.compile_data_science_data_room(text)
    assert _vob_py.verify_data_room(output.data_room, output.commits, output.high_level) == output.high_level.decode()

    # A dropped commit: both debug forms show the same DataRoom, the stored pair no commits.
    mismatch = compile_failure(output.data_room, _vob_py.verify_data_room, [], output.high_level)
    assert mismatch.startswith(VERIFY + "Expected: (DataRoom { id: \"r00m\", name: \"Room title\", ")
    stored, recompiled = mismatch[len(VERIFY + "Expected: "):].split(" but got: ")
    assert stored.endswith(", [])") and recompiled.startswith(stored[:-len(", [])")] + ", [ConfigurationCommit { id: \"c1\"")

    data_room = parse(pb.data_room.DataRoom, output.data_room)
    elements = list(data_room.initial_configuration.elements)
    del data_room.initial_configuration.elements[:]
    data_room.initial_configuration.elements.extend([elements[1], elements[0]] + elements[2:])
    swapped = delimited(data_room.SerializeToString())
    assert compile_failure(swapped, _vob_py.verify_data_room, output.commits, output.high_level).startswith(
        VERIFY + "Expected: ")

    broken = static_room(configuration(pb, BASE_NODES + [post_node()])).encode()
    assert compile_failure(output.data_room, _vob_py.verify_data_room, [], broken) == (
        VERIFY + "encoding to encoded type failed: Post computation nodes no longer supported")

    # A commit verifies against the context it was compiled on.
    base = _vob_py.compile_data_science_data_room(interactive_room(configuration(pb, BASE_NODES, PEOPLE)))
    high = json.dumps({"v16": room_commit}).encode()
    step = _vob_py.compile_data_science_commit(high.decode(), base.commit_context)
    assert json.loads(_vob_py.verify_configuration_commit(step.commit, high, base.commit_context)) == {"v16": room_commit}
    renamed = parse(pb.data_room.ConfigurationCommit, step.commit)
    renamed.name = "other"
    message = compile_failure(delimited(renamed.SerializeToString()), _vob_py.verify_configuration_commit, high,
                              base.commit_context)
    stored, recompiled = message[len(VERIFY + "Expected: "):].split(" but got: ")
    assert stored.startswith('ConfigurationCommit { id: "c1", name: "other", ')
    assert recompiled == stored.replace('name: "other"', 'name: "Commit c1"', 1)


def test_flags_that_the_compile_does_not_read_change_nothing(pb):
    plain = _vob_py.compile_data_science_data_room(interactive_room(configuration(pb, BASE_NODES, PEOPLE)))
    flags = {key: True for key in ("enableServersideWasmValidation", "enableTestDatasets", "enablePostWorker",
                                   "enableSqliteWorker", "enableSafePythonWorkerStacktrace",
                                   "enableAllowEmptyFilesInValidation", "enableAirlock")}
    flipped = json.loads(interactive_room(configuration(pb, BASE_NODES, PEOPLE, **flags)))
    flipped["v16"]["interactive"]["enableAutomergeFeature"] = False
    other = _vob_py.compile_data_science_data_room(json.dumps(flipped))
    assert (other.data_room, other.commits) == (plain.data_room, plain.commits)


# ---------------------------------------------------------------------------------------------
# Version 15

def test_version_15_compiles_as_version_16_with_the_older_validation(pb):
    without_tables = [raw_leaf("cred", "Cred"), python_script("p", "P", ["cred"]), import_connector("i", "I", SNOWFLAKE)]
    for nodes in (without_tables, BASE_NODES):
        v15, out15 = compile_room(pb, nodes, version=15)
        v16, out16 = compile_room(pb, nodes, version=16)
        assert out15.high_level.replace(b'{"v15":', b'{"v16":', 1) == out16.high_level
        if nodes is without_tables:
            assert v15 == v16
        else:
            different = [(a.id, static_file(pb, a)) for a, b in zip(elements_of(v15), elements_of(v16)) if a != b]
            assert different == [("__validation_python_env_env_requirements", b"qj_validation==0.1.8\n")]


def test_commit_and_context_must_be_of_one_version(pb):
    room_id = "r00m"
    v15 = _vob_py.compile_data_science_data_room(interactive_room(configuration(pb, BASE_NODES), version=15))
    v16 = _vob_py.compile_data_science_data_room(interactive_room(configuration(pb, BASE_NODES), version=16))
    room_commit = commit("c1", room_id, next_pin(room_id), sql("q2", "Q2"))
    for version, context in ((15, v16.commit_context), (16, v15.commit_context)):
        assert compile_failure(json.dumps({f"v{version}": room_commit}), _vob_py.compile_data_science_commit,
                               context) == COMPILE + "Incompatible compile context"
    same = _vob_py.compile_data_science_commit(json.dumps({"v15": room_commit}), v15.commit_context)
    assert same.commit == _vob_py.compile_data_science_commit(json.dumps({"v16": room_commit}), v16.commit_context).commit


def test_version_15_rooms_upgrade_to_the_latest_version_unchanged(pb):
    config = configuration(pb, BASE_NODES, PEOPLE)
    del config["enableForceSparkValidation"]
    upgraded_config = dict(config, enableForceSparkValidation=False)

    upgraded = _vob_py.upgrade_data_science_data_room_to_latest(static_room(config, 15))
    assert json.loads(upgraded) == {f"v{LATEST}": {"static": upgraded_config}}
    # Written exactly as the latest version's writer writes the same room.
    assert upgraded.encode() == _vob_py.compile_data_science_data_room(static_room(config, LATEST)).high_level

    # Commits are carried over in order and unchecked: a pin that is not hexadecimal text stays.
    commits = [dict(commit(f"c{i}", "r00m", next_pin("r00m"), sql(f"n{i}", "N")), historyPin="not hex")
               for i in range(3)]
    upgraded = _vob_py.upgrade_data_science_data_room_to_latest(interactive_room(config, commits, 15))
    assert json.loads(upgraded) == {f"v{LATEST}": {"interactive": {
        "initialConfiguration": upgraded_config, "commits": commits, "enableAutomergeFeature": True}}}

    latest_room = static_room(configuration(pb, BASE_NODES), LATEST)
    assert _vob_py.upgrade_data_science_data_room_to_latest(latest_room) == json.dumps(
        json.loads(latest_room), separators=(",", ":"))


def test_an_upgraded_room_compiles_as_the_version_15_room_did(pb):
    nodes = [raw_leaf("cred", "Cred"), python_script("p", "P", ["cred"])]
    room_id = "r00m"
    people = [{"user": "owner@x", "permissions": [{"dataOwner": {"nodeId": "cred"}}]},
              {"user": "new@x", "permissions": [{"analyst": {"nodeId": "p"}}]}]
    text = interactive_room(configuration(pb, nodes, people, room_id=room_id),
                            [commit("c1", room_id, next_pin(room_id), sql("q2", "Q2"), ["new@x"])], version=15)
    before = _vob_py.compile_data_science_data_room(text)
    after = _vob_py.compile_data_science_data_room(_vob_py.upgrade_data_science_data_room_to_latest(text))
    assert (after.data_room, after.commits) == (before.data_room, before.commits)
    assert after.high_level.startswith(f'{{"v{LATEST}":'.encode())


@pytest.mark.parametrize("version", [9, 10])
def test_older_rooms_upgrade_to_the_latest_version_once_the_versions_between_are_built(pb, version):
    config = configuration(pb, BASE_NODES, PEOPLE)
    try:
        upgraded = _vob_py.upgrade_data_science_data_room_to_latest(static_room(config, version))
    except OSError as error:
        # The chain stops at the first version not built yet, and says so.
        message = error.args[0]
        assert message.startswith("Failed to decode input: Data-science rooms of version v"), message
        assert " cannot be upgraded yet: version v" in message and message.endswith(" is not built")
        return
    assert upgraded.encode() == _vob_py.compile_data_science_data_room(static_room(config, LATEST)).high_level


def test_the_bundled_example_compiles_and_verifies_a_version_16_room():
    environment = dict(os.environ, PYTHONPATH=str(Path(_vob_py.__file__).parent))
    result = subprocess.run([sys.executable, str(ROOT / "examples" / "compile_example.py")], capture_output=True,
                            text=True, env=environment, timeout=60, check=True)
    assert "version 16 room: DataRoom of " in result.stdout
    assert "verified against its stored JSON: True" in result.stdout
