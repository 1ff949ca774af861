"""Data-science rooms and commits of versions 4 to 8 through the module, end to end: JSON in,
length-delimited protobuf out, decoded by the independent oracle (tests/proto/oracle); the
differences between the versions as a table, commits and their pins, verification, the upgrade
road and the JSON errors of the old records."""

import json
import re

import pytest

import _vob_py
from support.versions import latest
from test_data_science_v9_v10 import (  # the helpers of the newer versions' tests, same room id
    ROOM_ID, SPECS, commit, computation, decode, failure, pin_hex, unprefixed)
from test_proto_oracle import modules  # noqa: F401  (the oracle's compile fixture)

OLD_VERSIONS = [4, 5, 6, 7, 8]


def leaf(node_id, name, table=False, driver="driver", drop=None):
    kind = {"raw": {}}
    if table:
        validation_node = {"staticContentSpecificationId": driver, "pythonSpecificationId": "python",
                           "validation": {}}
        if drop is not None:
            validation_node["dropInvalidRows"] = drop
        kind = {"table": {
            "columns": [{"name": "id", "dataFormat": {"isNullable": False, "dataType": "integer"},
                         "validation": {"name": "id", "formatType": "INTEGER", "allowNull": False}}],
            "validationNode": validation_node}}
    return {"id": node_id, "name": name, "kind": {"leaf": {"isRequired": True, "kind": kind}}}


def scripting(node_id, dependencies, language="python"):
    return computation(node_id, node_id.upper(), "scripting", {
        "staticContentSpecificationId": "driver", "scriptingSpecificationId": "python",
        "scriptingLanguage": language, "output": "/output",
        "mainScript": {"name": "main.py", "content": "print('hi')"},
        "additionalScripts": [{"name": "helpers.py", "content": "X = 1"}], "dependencies": dependencies,
        "enableLogsOnError": True, "enableLogsOnSuccess": False})


def sql(node_id, table="t"):
    return computation(node_id, node_id.upper(), "sql", {
        "specificationId": "sql", "statement": "SELECT COUNT(*) FROM tab", "privacyFilter": None,
        "dependencies": [{"tableName": "tab", "nodeId": table}]})


# The kinds every old version has (versions 4 and 5 have these only) ...
NODES_V4 = [
    leaf("keys", "Keys"),
    leaf("t", "Table", table=True),
    leaf("u", "Other", table=True),
    sql("q"),
    computation("lite", "Lite", "sqlite", {
        "staticContentSpecificationId": "driver", "sqliteSpecificationId": "python", "statement": "SELECT 1",
        "dependencies": [{"tableName": "a", "nodeId": "t"}], "enableLogsOnError": True, "enableLogsOnSuccess": True}),
    scripting("py", ["q", "keys"]),
    scripting("r", ["lite"], language="r"),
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
    computation("s3", "Upload", "s3Sink", {
        "specificationId": "sink", "endpoint": "https://s3.example", "region": "eu-west-1",
        "credentialsDependencyId": "keys", "uploadDependencyId": "q", "s3Provider": "Aws"}),
]
# ... and the four that versions 6 to 8 add.
NODES_V6 = NODES_V4 + [
    computation("pv", "Preview", "preview", {"dependency": "py", "quotaBytes": 4096}),
    computation("ds", "Store", "datasetSink", {
        "input": {"dependency": "py", "datasetName": "result", "inputDataType": {"zip": {"files": ["out.csv"]}}},
        "encryptionKeyDependency": {"dependency": "keys", "isKeyHexEncoded": True},
        "specificationId": "sink", "datasetImportId": None}),
    computation("imp", "Import", "importConnector", {
        "kind": {"aws": {"objectKey": "in.csv", "bucket": "bucket", "region": "eu-west-1"}},
        "credentialsDependency": "keys", "specificationId": "sink"}),
    computation("exp", "Export", "exportConnector", {
        "kind": {"aws": {"objectKey": "out/t.csv", "bucket": "results", "region": "eu-west-1"}},
        "credentialsDependency": "keys", "specificationId": "sink",
        "dependency": {"name": "t", "exportType": {"raw": []}}}),
]

PARTICIPANTS = [
    {"user": "owner@example.com", "permissions": [{"dataOwner": {"nodeId": "t"}}, {"dataOwner": {"nodeId": "keys"}},
                                                  {"dataOwner": {"nodeId": "u"}}]},
    {"user": "analyst@example.com", "permissions": [{"analyst": {"nodeId": "q"}}, {"analyst": {"nodeId": "m"}}]},
    {"user": "boss@example.com", "permissions": [{"manager": {}}]},
]


def nodes_of(version):
    return NODES_V4 if version < 6 else NODES_V6


def configuration(version, nodes=None, participants=PARTICIPANTS, force_spark=False):
    config = {"id": ROOM_ID, "title": "Room", "description": "All node kinds", "participants": participants,
              "nodes": nodes_of(version) if nodes is None else nodes, "enableDevelopment": False,
              "enclaveRootCertificatePem": "-----PEM-----", "enclaveSpecifications": SPECS,
              "dcrSecretIdBase64": None, "enableServersideWasmValidation": False, "enableTestDatasets": False,
              "enablePostWorker": False, "enableSqliteWorker": True, "enableSafePythonWorkerStacktrace": True}
    if version >= 5:
        config["enableAllowEmptyFilesInValidation"] = False
    if version >= 6:
        config["enableAirlock"] = True
    if version >= 8:
        config["enableForceSparkValidation"] = force_spark
    return config


def static_room(version, **kwargs):
    return json.dumps({f"v{version}": {"static": configuration(version, **kwargs)}})


def compiled_elements(modules, room):
    out = _vob_py.compile_data_science_data_room(room)
    data_room = decode(modules["data_room"], "DataRoom", out.data_room)
    return out, [element.id for element in data_room.initial_configuration.elements], \
        {element.id: element for element in data_room.initial_configuration.elements}


def permission_targets(user_permission):
    named = []
    for permission in user_permission.permissions[7:]:
        kind = permission.WhichOneof("permission")
        value = getattr(permission, kind)
        named.append((kind, getattr(value, "leaf_node_id", "") or getattr(value, "compute_node_id", "")))
    return named


@pytest.mark.parametrize("version", OLD_VERSIONS)
def test_static_room_of_every_node_kind_compiles_and_verifies(modules, version):
    out, ids, elements = compiled_elements(modules, static_room(version))
    assert out.commits == []
    room = decode(modules["data_room"], "DataRoom", out.data_room)
    assert (room.id, room.name, room.description) == (ROOM_ID, "Room", "All node kinds")
    assert room.governance_protocol.WhichOneof("policy") == "staticDataRoomPolicy"

    assert ids[:4] == ["driver", "python", "sql", "sink"]
    assert ids[-4:] == ["authentication_method", "participant_owner@example.com",
                        "participant_analyst@example.com", "participant_boss@example.com"]
    in_order = ["keys", "t_leaf", "t_validation", "t_validation_check", "u_leaf", "q", "lite_configuration",
                "lite_container", "py_script_0", "py_main_script", "py_main_script_wrapped", "py_container",
                "r_script_0", "r_main_script", "r_container", "syn_configuration", "syn_container",
                "m_matching_config", "m_script", "m_match_node", "m_match_filter_script", "m_match_filter_node",
                "s3"]
    if version >= 6:
        in_order += ["pv", "ds", "imp", "exp"]
    assert [i for i in ids if i in in_order] == in_order
    assert "r_main_script_wrapped" not in ids

    branch = lambda node_id: elements[node_id].computeNode.branch  # noqa: E731
    q = branch("q")
    assert list(q.dependencies) == ["t_validation", "t_validation_check"]
    assert (q.attestation_specification_id, q.protocol.version, q.output_format) == ("sql", 4, 1)

    # Python runs behind the wrapper; R runs the script itself.
    python = decode(modules["compute_container"], "ContainerWorkerConfiguration", branch("py_container").config)
    assert list(python.static_image.command) == ["python", "/input/script.py"]
    assert [(m.path, m.dependency) for m in python.static_image.mount_points] == [
        ("script.py", "py_main_script"), ("code/helpers.py", "py_script_0"), ("Q", "q"), ("Keys", "keys"),
        ("__main_script.py", "py_main_script_wrapped")]
    wrapper = decode(modules["static_content"], "StaticContentConfiguration", branch("py_main_script").config)
    assert b"catch_safe_error" in wrapper.static_content.content and len(wrapper.static_content.content) == 277
    r = decode(modules["compute_container"], "ContainerWorkerConfiguration", branch("r_container").config)
    assert list(r.static_image.command) == ["Rscript", "/input/script.R"]
    assert list(branch("r_container").dependencies) == ["r_main_script", "r_script_0", "lite_container"]

    matching = decode(modules["static_content"], "StaticContentConfiguration", branch("m_matching_config").config)
    assert json.loads(matching.static_content.content)["dependency_paths"] == ["Table", "Other"]
    assert elements["m_match_filter_node"].computeNode.node_name == "Match"

    analyst = elements["participant_analyst@example.com"].userPermission
    assert [target for _, target in permission_targets(analyst)] == [
        "q", "q", "m_match_filter_node", "m_match_filter_node"]

    if version >= 6:
        airlock = elements["pv"].computeNode.airlock
        assert (airlock.quota_bytes, airlock.airlocked_dependency) == (4096, "py_container")
        source = decode(modules["data_source_s3"], "DataSourceS3WorkerConfiguration", branch("imp").config)
        assert (source.source.bucket, source.source.object_key, source.credentials_dependency) == (
            "bucket", "in.csv", "keys")
        export = decode(modules["compute_s3_sink"], "S3SinkWorkerConfiguration", branch("exp").config)
        assert export.endpoint == "https://results.s3.eu-west-1.amazonaws.com"
        assert export.objects[0].raw.object_key == "out/t.csv" and export.dependency.dependency == "keys"
        store = decode(modules["dataset_sink"], "DatasetSinkWorkerConfiguration", branch("ds").config)
        assert list(branch("ds").dependencies) == ["keys", "py_container"] and store.is_key_hex_encoded

    # The room comes back as written, and verifies.
    assert json.loads(out.high_level) == {f"v{version}": {"static": configuration(version)}}
    assert _vob_py.verify_data_room(out.data_room, out.commits, out.high_level) == out.high_level.decode()
    tampered = bytearray(out.data_room)
    tampered[tampered.index(b"Upload")] = ord("u")
    message = failure(_vob_py.verify_data_room, bytes(tampered), out.commits, out.high_level)
    assert message.startswith("Failed to verify: Expected: (DataRoom { ") and " but got: (DataRoom { " in message


# How the versions differ, one row per version: the validation log node (generations 4 and 6
# have one), the protocol of the validation's static nodes (versions 6 and 7 look the
# static-content specification up, the others give the Python protocol), whether a table leaf
# whose static-content specification is unknown still compiles.
DIFFERENCES = [
    (4, False, 3, True),
    (5, False, 3, True),
    (6, False, 2, False),
    (7, True, 2, False),
    (8, True, 3, True),
]


@pytest.mark.parametrize("version,log_node,static_protocol,unknown_driver_compiles", DIFFERENCES)
def test_versions_differ_in_table_validation(modules, version, log_node, static_protocol, unknown_driver_compiles):
    nodes = [leaf("t", "Table", table=True, drop=True)]
    out, ids, elements = compiled_elements(modules, static_room(version, nodes=nodes, participants=[]))
    assert ("t_validation_log" in ids) == log_node
    assert elements["t_validation_config"].computeNode.branch.protocol.version == static_protocol
    assert elements["t_validation"].computeNode.branch.protocol.version == 3

    unknown = static_room(version, nodes=[leaf("t", "Table", table=True, driver="nowhere")], participants=[])
    if unknown_driver_compiles:
        _, _, unknown_elements = compiled_elements(modules, unknown)
        config = unknown_elements["t_validation_config"].computeNode.branch
        assert (config.attestation_specification_id, config.protocol.version) == ("nowhere", 3)
    else:
        assert failure(_vob_py.compile_data_science_data_room, unknown) == \
            "Failed to compile: No driver enclave specification found for 'nowhere'"
    missing_python = json.loads(unknown)
    validation = missing_python[f"v{version}"]["static"]["nodes"][0]["kind"]["leaf"]["kind"]["table"]
    validation["validationNode"]["pythonSpecificationId"] = "gone"
    assert failure(_vob_py.compile_data_science_data_room, json.dumps(missing_python)) == \
        "Failed to compile: No python enclave specification found for 'gone'"


def test_version_8_forces_spark_for_the_rooms_tables_only(modules):
    def validation_command(room_json, commit=None):
        out = _vob_py.compile_data_science_data_room(room_json)
        elements = {e.id: e for e in decode(modules["data_room"], "DataRoom", out.data_room).initial_configuration.elements}
        if commit is not None:
            added = decode(modules["data_room"], "ConfigurationCommit", out.commits[0])
            elements.update({m.add.element.id: m.add.element for m in added.modifications})
        branch = elements["t_validation"].computeNode.branch
        return list(decode(modules["compute_container"], "ContainerWorkerConfiguration", branch.config)
                    .static_image.command)

    nodes = [leaf("t", "Table", table=True)]
    assert "--force-spark" in validation_command(static_room(8, nodes=nodes, participants=[], force_spark=True))
    assert "--force-spark" not in validation_command(static_room(8, nodes=nodes, participants=[]))
    # A table added by a commit is validated without it, whatever the room says.
    config = configuration(8, nodes=[], participants=[], force_spark=True)
    added = commit("c1", pin_hex([]), leaf("t", "Table", table=True), [])
    room = json.dumps({"v8": {"interactive": {"initialConfiguration": config, "commits": [added],
                                              "enableAutomergeFeature": False}}})
    assert "--force-spark" not in validation_command(room, commit=True)


def owner_permissions(modules, tag, config):
    out = _vob_py.compile_data_science_data_room(json.dumps({tag: {"static": config}}))
    elements = {e.id: e for e in decode(modules["data_room"], "DataRoom", out.data_room).initial_configuration.elements}
    return permission_targets(elements["participant_owner@example.com"].userPermission)


@pytest.mark.parametrize("version", OLD_VERSIONS)
def test_validation_report_permissions_follow_every_role_up_to_version_8(modules, version):
    roles = [("leafCrudPermission", "t_leaf"), ("executeComputePermission", "t_validation"),
             ("retrieveComputeResultPermission", "t_validation"), ("leafCrudPermission", "keys"),
             ("executeComputePermission", "keys"), ("retrieveComputeResultPermission", "keys"),
             ("leafCrudPermission", "u_leaf"), ("executeComputePermission", "u_validation"),
             ("retrieveComputeResultPermission", "u_validation")]
    reports = lambda leaf_id: [  # noqa: E731
        ("retrieveComputeResultPermission", f"{leaf_id}_validation_check"),
        ("executeComputePermission", f"{leaf_id}_validation_check"),
        ("retrieveComputeResultPermission", f"{leaf_id}_validation_report"),
        ("executeComputePermission", f"{leaf_id}_validation_report")]
    assert owner_permissions(modules, f"v{version}", configuration(version)) == roles + reports("t") + reports("u")
    # Version 9 puts them right after each data-owner role.
    nine = configuration(8)
    nine["nodes"] = [n for n in NODES_V6 if n["id"] not in ("py", "r", "pv", "ds", "exp")]
    assert owner_permissions(modules, "v9", nine) == roles[:3] + reports("t") + roles[3:] + reports("u")


@pytest.mark.parametrize("version", [6, 7, 8])
def test_exports_look_up_their_specification_first_and_list_the_node_once(modules, version):
    nodes = [leaf("keys", "Keys"), leaf("t", "Table", table=True), NODES_V6[-1]]
    _, _, elements = compiled_elements(modules, static_room(version, nodes=nodes, participants=[]))
    assert list(elements["exp"].computeNode.branch.dependencies) == ["keys", "t_validation", "t_validation_check"]
    export = dict(NODES_V6[-1], kind={"computation": {"kind": {"exportConnector": dict(
        NODES_V6[-1]["kind"]["computation"]["kind"]["exportConnector"], specificationId="none",
        dependency={"name": "missing", "exportType": {"zipAllFiles": []}})}}})
    room = static_room(version, nodes=nodes[:2] + [export], participants=[])
    assert failure(_vob_py.compile_data_science_data_room, room) == \
        "Failed to compile: No enclave specification found for 'none'"


def interactive_room(version, commits):
    return json.dumps({f"v{version}": {"interactive": {"initialConfiguration": configuration(version),
                                                       "commits": commits, "enableAutomergeFeature": True}}})


def chained_commits(first_commit_bytes=None):
    """Two commits, the second on the state the first produced (given its stored bytes)."""
    first = commit("c1", pin_hex([]), sql("q1"), ["analyst@example.com", "new@example.com"])
    if first_commit_bytes is None:
        return [first]
    return [first, commit("c2", pin_hex([unprefixed(first_commit_bytes)]), scripting("s2", ["q1"]), ["owner@example.com"])]


@pytest.mark.parametrize("version", OLD_VERSIONS)
def test_interactive_room_commits_and_pins(modules, version):
    tag = f"v{version}"
    one = _vob_py.compile_data_science_data_room(interactive_room(version, chained_commits()))
    commits = chained_commits(one.commits[0])
    out = _vob_py.compile_data_science_data_room(interactive_room(version, commits))
    assert out.commits[0] == one.commits[0] and len(out.commits) == 2
    first = decode(modules["data_room"], "ConfigurationCommit", out.commits[0])
    assert (first.id, first.data_room_id, first.data_room_history_pin.hex()) == ("c1", b"\xc0\xff\xee", pin_hex([]))
    assert [(m.WhichOneof("modification"), getattr(m, m.WhichOneof("modification")).element.id)
            for m in first.modifications] == [
        ("add", "q1"), ("add", "participant_new@example.com"), ("change", "participant_analyst@example.com")]
    second = decode(modules["data_room"], "ConfigurationCommit", out.commits[1])
    assert second.data_room_history_pin.hex() == pin_hex([unprefixed(out.commits[0])])
    changed = [m.change.element for m in second.modifications if m.WhichOneof("modification") == "change"]
    assert [e.id for e in changed] == ["participant_owner@example.com"]
    # The re-issued owner keeps the version's order: roles, then the new analyst role, then reports
    # (after the two merge permissions of an interactive room).
    assert permission_targets(changed[0].userPermission)[11:13] == [
        ("executeComputePermission", "s2_container"), ("retrieveComputeResultPermission", "s2_container")]
    assert decode(modules["data_room"], "DataRoom", out.data_room).governance_protocol.WhichOneof("policy") == \
        "affectedDataOwnersApprovePolicy"
    assert _vob_py.verify_data_room(out.data_room, out.commits, out.high_level) == out.high_level.decode()

    # A third commit on the newest state, with the room's context, compiled and verified.
    context = out.commit_context
    third_pin = pin_hex([unprefixed(c) for c in out.commits])
    third = json.dumps({tag: commit("c3", third_pin, computation("syn3", "S3", "syntheticData", dict(
        NODES_V4[7]["kind"]["computation"]["kind"]["syntheticData"], dependency="s2")), ["boss@example.com"])})
    compiled = _vob_py.compile_data_science_commit(third, context)
    assert json.loads(compiled.high_level) == json.loads(third)
    assert _vob_py.verify_configuration_commit(compiled.commit, compiled.high_level, context) == \
        compiled.high_level.decode()
    assert failure(_vob_py.compile_data_science_commit, third, compiled.commit_context) == \
        "Failed to compile: Merge conflict: Trying to add node that was added previously"
    assert failure(_vob_py.compile_data_science_commit, json.dumps({tag: commit("c4", "00" * 32, sql("q4"), [])}),
                   context) == "Failed to compile: History pin does not refer to an existing history"
    other = 9 if version == 8 else version + 1
    assert failure(_vob_py.compile_data_science_commit, json.dumps({f"v{other}": json.loads(third)[tag]}),
                   context) == "Failed to compile: Incompatible compile context"


def test_post_nodes_are_refused_and_the_room_does_not_verify():
    post = computation("p", "P", "post", {"specificationId": "x", "dependency": "q", "useMockBackend": False})
    for version in OLD_VERSIONS:
        room = static_room(version, nodes=nodes_of(version) + [post])
        assert failure(_vob_py.compile_data_science_data_room, room) == \
            "Failed to compile: Post computation nodes no longer supported"


def test_sqlite_input_names_are_not_taken_for_options():
    nodes = [leaf("t", "-t", table=True), NODES_V4[4]]
    for version in OLD_VERSIONS:
        assert failure(_vob_py.compile_data_science_data_room,
                       static_room(version, nodes=nodes, participants=[])) == (
            "Failed to compile: Node name '-t' cannot be used as a command-line argument: it must not begin with '-'")


def built_versions():
    message = failure(_vob_py.compile_data_science_data_room, '{"v0":{}}')
    return [int(tag) for tag in re.findall(r"`v(\d+)`", message)]


def as_version_9(version, config):
    """The version 9 room that the upgrades make of an old room's configuration."""
    config = dict(config, enableAllowEmptyFilesInValidation=config.get("enableAllowEmptyFilesInValidation", False)
                  and version >= 6, enableAirlock=config.get("enableAirlock", False),
                  enableForceSparkValidation=False)
    nodes = []
    for node in config["nodes"]:
        payload = node["kind"].get("computation", {}).get("kind", {})
        if "scripting" in payload:
            language = payload["scripting"]["scriptingLanguage"]
            if language == "python":
                language = {"python": {"customVirtualEnvironmentId": None}}
            node = computation(node["id"], node["name"], "scripting",
                               dict(payload["scripting"], scriptingLanguage=language))
        if "exportConnector" in payload:
            export = payload["exportConnector"]
            node = computation(node["id"], node["name"], "exportConnector",
                               dict(export, credentialsDependency={"user": export["credentialsDependency"]}))
        nodes.append(node)
    return json.dumps({"v9": {"static": dict(config, nodes=nodes)}})


def upgrade(room):
    try:
        return _vob_py.upgrade_data_science_data_room_to_latest(room)
    except OSError as error:
        return error.args[0]


def test_old_rooms_upgrade_as_the_equivalent_version_9_room_does():
    built = built_versions()
    assert all(version in built for version in OLD_VERSIONS + [9])
    reach = 9
    while reach + 1 in built:
        reach += 1
    for version in OLD_VERSIONS:
        config = configuration(version, force_spark=True)
        if version >= 5:
            config["enableAllowEmptyFilesInValidation"] = True  # reset by the upgrade to version 6
        upgraded = upgrade(json.dumps({f"v{version}": {"static": config}}))
        _vob_py.compile_data_science_data_room(as_version_9(version, config))
        assert upgraded == upgrade(as_version_9(version, config))
        if reach < latest("data_science"):
            assert upgraded == (f"Failed to decode input: Data-science rooms of version v{reach} cannot be "
                                f"upgraded yet: version v{reach + 1} is not built")
        else:
            assert upgraded.startswith(f'{{"v{reach}":')


# JSON errors of the old records name the version's records, and the position at which the reader
# found the fault: the character before the reported column.
JSON_ERRORS = [
    ({"v5": {"static": configuration(4)}}, "missing field `enableAllowEmptyFilesInValidation`", "}"),
    ({"v7": {"static": configuration(5)}}, "missing field `enableAirlock`", "}"),
    ({"v8": {"static": dict(configuration(8), enableForceSparkValidation=None)}},
     "invalid type: null, expected a boolean", "l"),
    ({"v4": {"static": dict(configuration(4), nodes=[NODES_V6[-1]])}},
     "unknown variant `exportConnector`, expected one of `sql`, `sqlite`, `scripting`, `syntheticData`, "
     "`s3Sink`, `match`, `post`", '"'),
    ({"v6": {"static": dict(configuration(6), nodes=[computation("e", "E", "environment", {})])}},
     "unknown variant `environment`, expected one of `sql`, `sqlite`, `scripting`, `syntheticData`, `s3Sink`, "
     "`match`, `post`, `preview`, `importConnector`, `exportConnector`, `datasetSink`", '"'),
    ({"v6": {"static": dict(configuration(6), nodes=[computation("i", "I", "importConnector", {
        "kind": {"azure": []}, "credentialsDependency": "k", "specificationId": "s"})])}},
     "unknown variant `azure`, expected `aws`", '"'),
    ({"v8": {"static": dict(configuration(8), nodes=[dict(scripting("py", []), id=None)])}},
     "invalid type: null, expected a string", "l"),
    ({"v5": {"interactive": {"initialConfiguration": configuration(5), "commits": [{"v5": {}}],
                             "enableAutomergeFeature": False}}}, "missing field `id`", "}"),
    ({"v6": {"static": list(configuration(6).values())[:15]}},
     "invalid length 15, expected struct DataScienceDataRoomConfigurationV6 with 16 elements", "]"),
    ({"v8": {"static": list(configuration(8).values())[:15]}},
     "invalid length 15, expected struct DataScienceDataRoomConfigurationV8 with 17 elements", "]"),
    ({"v4": {"static": 7}}, "invalid type: integer `7`, expected struct DataScienceDataRoomConfigurationV4", "7"),
]


@pytest.mark.parametrize("room,message,before", JSON_ERRORS)
def test_old_records_json_errors(room, message, before):
    text = json.dumps(room, separators=(",", ":"))
    error = failure(_vob_py.compile_data_science_data_room, text)
    found = re.fullmatch(r'Failed to decode input: Error\("(.*)", line: 1, column: (\d+)\)', error)
    assert found and found.group(1) == message, error
    assert text[int(found.group(2)) - 1] == before


def test_version_4_skips_the_members_of_later_versions():
    config = dict(configuration(4), enableAllowEmptyFilesInValidation=True, enableAirlock=True)
    out = _vob_py.compile_data_science_data_room(json.dumps({"v4": {"static": config}}))
    assert json.loads(out.high_level) == {"v4": {"static": configuration(4)}}


def test_version_8_reads_a_configuration_without_force_spark_and_writes_it_false():
    config = configuration(8)
    del config["enableForceSparkValidation"]
    out = _vob_py.compile_data_science_data_room(json.dumps({"v8": {"static": config}}))
    assert json.loads(out.high_level)["v8"]["static"]["enableForceSparkValidation"] is False
    sixteen = list(configuration(8).values())[:16]
    out = _vob_py.compile_data_science_data_room(json.dumps({"v8": {"static": sixteen}}))
    assert json.loads(out.high_level)["v8"]["static"] == config | {"enableForceSparkValidation": False}
