"""Data-science rooms and commits of versions 9 and 10 through the module, end to end: JSON in,
length-delimited protobuf out, decoded by the independent oracle (tests/proto/oracle) and checked
element by element; verification, commits against their context, and the upgrade."""

import hashlib
import json
import re

import pytest

import _vob_py
from support.versions import latest
from test_proto_oracle import modules, read_varint  # noqa: F401  (the oracle's compile fixture)

SPECS = [
    {"id": "driver", "attestationProtoBase64": "AA==", "workerProtocol": 2},
    {"id": "python", "attestationProtoBase64": "AA==", "workerProtocol": 3},
    {"id": "sql", "attestationProtoBase64": "AA==", "workerProtocol": 4},
    {"id": "sink", "attestationProtoBase64": "AA==", "workerProtocol": 5},
]
ROOM_ID = "c0ffee"


def leaf(node_id, name, table=False):
    kind = {"raw": {}}
    if table:
        kind = {"table": {
            "columns": [{"name": "id", "dataFormat": {"isNullable": False, "dataType": "integer"},
                         "validation": {"name": "id", "formatType": "INTEGER", "allowNull": False}}],
            "validationNode": {"staticContentSpecificationId": "driver", "pythonSpecificationId": "python",
                               "validation": {}}}}
    return {"id": node_id, "name": name, "kind": {"leaf": {"isRequired": True, "kind": kind}}}


def computation(node_id, name, kind, payload):
    return {"id": node_id, "name": name, "kind": {"computation": {"kind": {kind: payload}}}}


def scripting(node_id, dependencies, environment=None):
    return computation(node_id, node_id.upper(), "scripting", {
        "staticContentSpecificationId": "driver", "scriptingSpecificationId": "python",
        "scriptingLanguage": {"python": {"customVirtualEnvironmentId": environment}},
        "output": "/output", "mainScript": {"name": "main.py", "content": "print('hi')"},
        "additionalScripts": [{"name": "helpers.py", "content": "X = 1"}], "dependencies": dependencies,
        "enableLogsOnError": True, "enableLogsOnSuccess": False})


def sql(node_id, table="t"):
    return computation(node_id, node_id.upper(), "sql", {
        "specificationId": "sql", "statement": "SELECT COUNT(*) FROM tab",
        "dependencies": [{"tableName": "tab", "nodeId": table}]})


NODES = [
    leaf("keys", "Keys"),
    leaf("t", "Table", table=True),
    leaf("u", "Other", table=True),
    sql("q"),
    computation("lite", "Lite", "sqlite", {
        "staticContentSpecificationId": "driver", "sqliteSpecificationId": "python", "statement": "SELECT 1",
        "dependencies": [{"tableName": "a", "nodeId": "t"}], "enableLogsOnError": True, "enableLogsOnSuccess": True}),
    computation("env", "Env", "environment", {"kind": {"python": {
        "staticContentSpecificationId": "driver", "scriptingSpecificationId": "python",
        "requirementsTxtContent": "pandas==2.2.2\n"}}}),
    scripting("py", ["q", "keys"], environment="env"),
    computation("syn", "Synthetic", "syntheticData", {
        "staticContentSpecificationId": "driver", "synthSpecificationId": "python",
        "columns": [{"index": 0, "name": "id", "shouldMaskColumn": True,
                     "dataFormat": {"isNullable": False, "dataType": "integer"}, "maskType": "genericNumber"}],
        "dependency": "t", "outputOriginalDataStatistics": False, "epsilon": 1.5,
        "enableLogsOnError": False, "enableLogsOnSuccess": False}),
    computation("m", "Match", "match", {
        "staticContentSpecificationId": "driver", "specificationId": "python", "output": "",
        "dependencies": ["t", "u"],
        "config": json.dumps({"query": {"==": [{"var": "Table.id"}, {"var": "Other.id"}]}}),
        "enableLogsOnError": True, "enableLogsOnSuccess": True}),
    computation("pv", "Preview", "preview", {"dependency": "py", "quotaBytes": 4096}),
    computation("s3", "Upload", "s3Sink", {
        "specificationId": "sink", "endpoint": "https://s3.example", "region": "eu-west-1",
        "credentialsDependencyId": "keys", "uploadDependencyId": "q", "s3Provider": "Aws"}),
    computation("ds", "Store", "datasetSink", {
        "input": {"dependency": "py", "datasetName": "result", "inputDataType": {"zip": {"files": ["out.csv"]}}},
        "encryptionKeyDependency": {"dependency": "keys", "isKeyHexEncoded": True},
        "specificationId": "sink", "datasetImportId": None}),
    computation("imp", "Import", "importConnector", {
        "kind": {"aws": {"objectKey": "in.csv", "bucket": "bucket", "region": "eu-west-1"}},
        "credentialsDependency": "keys", "specificationId": "sink"}),
    computation("exp", "Export", "exportConnector", {
        "kind": {"gcs": {"objectKey": "out/q.csv", "bucket": "results"}},
        "credentialsDependency": {"user": "keys"}, "specificationId": "sink",
        "dependency": {"name": "q", "exportType": {"raw": []}}}),
]

PARTICIPANTS = [
    {"user": "owner@example.com", "permissions": [{"dataOwner": {"nodeId": "t"}}, {"dataOwner": {"nodeId": "keys"}}]},
    {"user": "analyst@example.com", "permissions": [{"analyst": {"nodeId": "q"}}, {"analyst": {"nodeId": "m"}}]},
    {"user": "boss@example.com", "permissions": [{"manager": {}}]},
]


def configuration(nodes=NODES, participants=PARTICIPANTS):
    return {"id": ROOM_ID, "title": "Room", "description": "All node kinds", "participants": participants,
            "nodes": nodes, "enableDevelopment": False, "enclaveRootCertificatePem": "-----PEM-----",
            "enclaveSpecifications": SPECS, "dcrSecretIdBase64": None,
            "enableServersideWasmValidation": False, "enableTestDatasets": False, "enablePostWorker": False,
            "enableSqliteWorker": True, "enableSafePythonWorkerStacktrace": True,
            "enableAllowEmptyFilesInValidation": False, "enableAirlock": True, "enableForceSparkValidation": False}


def static_room(tag="v10", **kwargs):
    return json.dumps({tag: {"static": configuration(**kwargs)}})


def unprefixed(data):
    length, pos = read_varint(data, 0)
    assert pos + length == len(data)
    return data[pos:]


def decode(module, name, data):
    message = getattr(module, name)()
    message.ParseFromString(unprefixed(data))
    return message


def failure(function, *arguments):
    with pytest.raises(OSError) as raised:
        function(*arguments)
    assert type(raised.value) is OSError
    return raised.value.args[0]


def test_static_room_of_every_node_kind_decodes_element_by_element(modules):
    out = _vob_py.compile_data_science_data_room(static_room())
    assert out.commits == []
    room = decode(modules["data_room"], "DataRoom", out.data_room)
    assert (room.id, room.name, room.description) == (ROOM_ID, "Room", "All node kinds")
    assert room.governance_protocol.WhichOneof("policy") == "staticDataRoomPolicy"
    elements = {element.id: element for element in room.initial_configuration.elements}
    ids = [element.id for element in room.initial_configuration.elements]

    # Specifications first, then each node's elements in node order, then the method and users.
    assert ids[:4] == ["driver", "python", "sql", "sink"]
    assert ids[-4:] == ["authentication_method", "participant_owner@example.com",
                        "participant_analyst@example.com", "participant_boss@example.com"]
    in_order = ["keys", "t_leaf", "t_validation", "t_validation_check", "u_leaf", "q", "lite_configuration",
                "lite_container", "env_env_creation_script", "env_env_create", "env_env_activation_script",
                "py_script_0", "py_main_script", "py_main_script_wrapped", "py_container", "syn_configuration",
                "syn_container", "m_matching_config", "m_script", "m_match_node", "m_match_filter_script",
                "m_match_filter_node", "pv", "s3", "ds", "imp", "exp"]
    assert [i for i in ids if i in in_order] == in_order
    assert len(ids) == len(set(ids)) + ids.count("__validation_script") - 1 + ids.count("__validation_check") - 1

    branch = lambda node_id: elements[node_id].computeNode.branch  # noqa: E731

    # The SQL worker reads the validated table and waits for its check.
    q = branch("q")
    assert list(q.dependencies) == ["t_validation", "t_validation_check"]
    assert (q.attestation_specification_id, q.protocol.version, q.output_format) == ("sql", 4, 1)
    sql_config = decode(modules["compute_sql"], "SqlWorkerConfiguration", q.config).computation
    assert sql_config.sqlStatement == "SELECT COUNT(*) FROM tab"
    assert [(m.table, m.dependency) for m in sql_config.tableDependencyMappings] == [("tab", "t_validation")]

    # The Python container runs the wrapper in the custom environment.
    container = decode(modules["compute_container"], "ContainerWorkerConfiguration", branch("py_container").config)
    image = container.static_image
    assert list(image.command) == ["bash", "/input/env_activation.sh", "/input/script.py"]
    assert [(m.path, m.dependency) for m in image.mount_points] == [
        ("script.py", "py_main_script"), ("code/helpers.py", "py_script_0"), ("Q", "q"), ("Keys", "keys"),
        ("__main_script.py", "py_main_script_wrapped"), ("custom_environment", "env_env_create"),
        ("env_activation.sh", "env_env_activation_script")]
    assert image.output_path == "/output" and image.enable_logs_on_error and not image.enable_logs_on_success
    assert not image.HasField("minimum_container_memory_size")
    wrapper = decode(modules["static_content"], "StaticContentConfiguration", branch("py_main_script").config)
    assert b"catch_safe_error" in wrapper.static_content.content and len(wrapper.static_content.content) == 277
    user = decode(modules["static_content"], "StaticContentConfiguration", branch("py_main_script_wrapped").config)
    assert user.static_content.content == b"print('hi')"

    # The SQLite runner always gets 2 GiB and a full chunk cache.
    lite = decode(modules["compute_container"], "ContainerWorkerConfiguration", branch("lite_container").config)
    assert lite.static_image.minimum_container_memory_size == 2147483648
    assert lite.static_image.extra_chunk_cache_size_to_available_memory_ratio == 1.0

    # The matching configuration names its inputs by their display names.
    matching = decode(modules["static_content"], "StaticContentConfiguration", branch("m_matching_config").config)
    assert json.loads(matching.static_content.content) == {
        "query": {"==": [{"var": "Table.id"}, {"var": "Other.id"}]}, "round": 100, "epsilon": 1,
        "sensitivity": 10, "dependency_paths": ["Table", "Other"]}
    assert elements["m_match_filter_node"].computeNode.node_name == "Match"

    # Preview, sinks and connectors.
    airlock = elements["pv"].computeNode.airlock
    assert (airlock.quota_bytes, airlock.airlocked_dependency) == (4096, "py_container")
    s3 = decode(modules["compute_s3_sink"], "S3SinkWorkerConfiguration", branch("s3").config)
    assert (s3.endpoint, s3.region, s3.dependency.dependency) == ("https://s3.example", "eu-west-1", "keys")
    assert s3.objects[0].dependency == "q" and s3.objects[0].zip.HasField("all_files")
    store = decode(modules["dataset_sink"], "DatasetSinkWorkerConfiguration", branch("ds").config)
    assert list(branch("ds").dependencies) == ["keys", "py_container"]
    assert (store.encryption_key_dependency, store.is_key_hex_encoded) == ("keys", True)
    assert not store.HasField("dataset_import_id")
    assert [(f.name, f.HasField("rename")) for f in store.inputs[0].zip.files.files] == [("out.csv", False)]
    source = decode(modules["data_source_s3"], "DataSourceS3WorkerConfiguration", branch("imp").config)
    assert (source.source.bucket, source.source.region, source.source.object_key) == ("bucket", "eu-west-1", "in.csv")
    export = decode(modules["compute_s3_sink"], "S3SinkWorkerConfiguration", branch("exp").config)
    assert export.endpoint == "https://results.storage.googleapis.com"
    assert export.s3_provider == 1 and export.objects[0].raw.object_key == "out/q.csv"

    # Users: basic permissions, then their roles.
    owner = elements["participant_owner@example.com"].userPermission
    roles = [(p.WhichOneof("permission"), getattr(p, p.WhichOneof("permission"))) for p in owner.permissions]
    named = [(kind, getattr(value, "leaf_node_id", "") or getattr(value, "compute_node_id", "")) for kind, value in roles]
    assert named[7:] == [
        ("leafCrudPermission", "t_leaf"), ("executeComputePermission", "t_validation"),
        ("retrieveComputeResultPermission", "t_validation"), ("retrieveComputeResultPermission", "t_validation_check"),
        ("executeComputePermission", "t_validation_check"), ("retrieveComputeResultPermission", "t_validation_report"),
        ("executeComputePermission", "t_validation_report"), ("leafCrudPermission", "keys"),
        ("executeComputePermission", "keys"), ("retrieveComputeResultPermission", "keys")]
    assert owner.authentication_method_id == "authentication_method"
    analyst = elements["participant_analyst@example.com"].userPermission
    assert [getattr(p, p.WhichOneof("permission")).compute_node_id for p in analyst.permissions[7:]] == [
        "q", "q", "m_match_filter_node", "m_match_filter_node"]
    method = elements["authentication_method"].authenticationMethod
    assert method.qj_pki.root_certificate_pem == b"-----PEM-----" and not method.HasField("dcr_secret")


def test_verify_returns_the_high_level_json_and_refuses_tampering():
    out = _vob_py.compile_data_science_data_room(static_room())
    assert _vob_py.verify_data_room(out.data_room, out.commits, out.high_level) == out.high_level.decode()
    assert [node["id"] for node in json.loads(out.high_level)["v10"]["static"]["nodes"]] == [n["id"] for n in NODES]

    tampered = bytearray(out.data_room)
    tampered[tampered.index(b"Upload")] = ord("u")  # one byte of a node name
    message = failure(_vob_py.verify_data_room, bytes(tampered), out.commits, out.high_level)
    assert message.startswith("Failed to verify: Expected: (DataRoom { ") and " but got: (DataRoom { " in message

    other = static_room(participants=PARTICIPANTS[:2])
    message = failure(_vob_py.verify_data_room, out.data_room, out.commits, other.encode())
    assert message.startswith("Failed to verify: Expected: ")

    broken = static_room(nodes=NODES + [computation("p", "P", "post", {
        "specificationId": "x", "dependency": "q", "useMockBackend": False})])
    assert failure(_vob_py.verify_data_room, out.data_room, out.commits, broken.encode()) == \
        "Failed to verify: encoding to encoded type failed: Post computation nodes no longer supported"


def test_compile_errors_carry_the_node_compilers_message():
    cases = [
        (NODES + [leaf("__validation_script", "X")],
         "Node id '__validation_script' is reserved for a node the compiler adds itself"),
        ([leaf("keys", "../Keys"), scripting("py", ["keys"])],
         "Node name '../Keys' cannot be used as a file name: it must be a relative path inside its directory"),
        (NODES[:1] + [computation("exp", "Export", "exportConnector", {
            "kind": {"aws": {"objectKey": "k", "bucket": "evil.example/", "region": "eu"}},
            "credentialsDependency": "vevarazDsp", "specificationId": "sink",
            "dependency": {"name": "keys", "exportType": {"zipAllFiles": []}}})],
         "Bucket name 'evil.example/' may only contain letters, digits, '.', '-' and '_'"),
        (NODES[:1] + [computation("imp", "I", "importConnector", {
            "kind": {"snowflake": {"warehouseName": "w", "databaseName": "d", "schemaName": "s", "tableName": "t",
                                   "stageName": "g"}}, "credentialsDependency": "keys", "specificationId": "sink"})],
         "Snowflake import connector nodes are not supported in v9"),
    ]
    for nodes, message in cases:
        room = static_room(nodes=nodes, participants=[])
        assert failure(_vob_py.compile_data_science_data_room, room) == "Failed to compile: " + message


def pin_hex(commits):
    """The history pin after `commits` (plain ConfigurationCommit encodings) of the room."""
    data = bytes.fromhex(ROOM_ID) + b"".join(hashlib.sha256(c).digest() for c in commits)
    return hashlib.sha256(data).hexdigest()


def commit(commit_id, pin, node, analysts, tag="v10"):
    return {"id": commit_id, "name": f"commit {commit_id}", "enclaveDataRoomId": ROOM_ID, "historyPin": pin,
            "kind": {"addComputation": {"node": node, "analysts": analysts, "enclaveSpecifications": []}}}


def test_interactive_room_commits_verify_against_their_context(modules):
    first = commit("c1", pin_hex([]), sql("q1"), ["analyst@example.com", "new@example.com"])
    room = json.dumps({"v10": {"interactive": {"initialConfiguration": configuration(), "commits": [first],
                                               "enableAutomergeFeature": True}}})
    out = _vob_py.compile_data_science_data_room(room)
    assert len(out.commits) == 1
    stored = decode(modules["data_room"], "ConfigurationCommit", out.commits[0])
    assert (stored.id, stored.data_room_id, stored.data_room_history_pin.hex()) == ("c1", b"\xc0\xff\xee", pin_hex([]))
    assert [(m.WhichOneof("modification"), getattr(m, m.WhichOneof("modification")).element.id)
            for m in stored.modifications] == [
        ("add", "q1"), ("add", "participant_new@example.com"), ("change", "participant_analyst@example.com")]
    room_pb = decode(modules["data_room"], "DataRoom", out.data_room)
    assert room_pb.governance_protocol.WhichOneof("policy") == "affectedDataOwnersApprovePolicy"
    assert _vob_py.verify_data_room(out.data_room, out.commits, out.high_level) == out.high_level.decode()

    # A further commit on the newest state, compiled and verified on its own.
    context = out.commit_context
    second_pin = pin_hex([unprefixed(out.commits[0])])
    second = json.dumps({"v10": commit("c2", second_pin, scripting("s2", ["q1"]), ["boss@example.com"])})
    compiled = _vob_py.compile_data_science_commit(second, context)
    assert json.loads(compiled.high_level) == json.loads(second)
    assert _vob_py.verify_configuration_commit(compiled.commit, compiled.high_level, context) == compiled.high_level.decode()

    # Against the context it produced, the same commit is a merge conflict; tampered, a mismatch.
    assert failure(_vob_py.verify_configuration_commit, compiled.commit, compiled.high_level,
                   compiled.commit_context) == ("Failed to verify: encoding to encoded type failed: "
                                                "Merge conflict: Trying to add node that was added previously")
    tampered = bytearray(compiled.commit)
    tampered[tampered.index(b"s2_container")] = ord("S")
    message = failure(_vob_py.verify_configuration_commit, bytes(tampered), compiled.high_level, context)
    assert message.startswith("Failed to verify: Expected: ConfigurationCommit { ") and " but got: " in message
    assert failure(_vob_py.compile_data_science_commit, second, compiled.commit_context) == \
        "Failed to compile: Merge conflict: Trying to add node that was added previously"
    # Version 9 commits do not go with a version 10 context.
    nine = json.dumps({"v9": json.loads(second)["v10"]})
    assert failure(_vob_py.compile_data_science_commit, nine, context) == "Failed to compile: Incompatible compile context"
    assert failure(_vob_py.verify_configuration_commit, compiled.commit, nine.encode(), context) == \
        "Failed to verify: Incompatible commit version"
    bad_pin = json.dumps({"v10": commit("c3", "00" * 32, sql("q3"), [])})
    assert failure(_vob_py.compile_data_science_commit, bad_pin, context) == \
        "Failed to compile: History pin does not refer to an existing history"


def test_version_9_and_10_compile_alike_and_9_upgrades():
    nine = _vob_py.compile_data_science_data_room(static_room("v9"))
    ten = _vob_py.compile_data_science_data_room(static_room("v10"))
    assert nine.data_room == ten.data_room

    # The tags the build accepts, from the reader's unknown-variant message.
    message = failure(_vob_py.compile_data_science_data_room, '{"v0":{}}')
    built = [int(tag) for tag in re.findall(r"`v(\d+)`", message)]
    assert 9 in built and 10 in built
    chain = 9
    while chain + 1 in built:
        chain += 1
    if chain == latest("data_science"):
        upgraded = json.loads(_vob_py.upgrade_data_science_data_room_to_latest(static_room("v9")))
        # Every member as the version 9 room writes it (absent optional members written as null).
        written = json.loads(_vob_py.compile_data_science_data_room(static_room("v9")).high_level)
        assert list(upgraded) == [f"v{chain}"] and upgraded[f"v{chain}"] == written["v9"]
    else:
        assert failure(_vob_py.upgrade_data_science_data_room_to_latest, static_room("v9")) == (
            f"Failed to decode input: Data-science rooms of version v{chain} cannot be upgraded yet: "
            f"version v{chain + 1} is not built")
