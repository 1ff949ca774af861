"""Data-science versions 11 to 14 end to end through the module: the same rooms compiled under every
version, with the oracle reading what comes out; what each version compiles differently (table-leaf
validation, Snowflake imports, dataset sinks); commits and contexts per version; and the upgrade
road from versions 9 and 10 through 11 to 14 up to the latest version.
"""

import json
import re

import pytest

import _vob_py
from support.versions import latest
from test_data_science_v16 import (BASE_NODES, COMPILE, FAILURES, HAZARDS, PEOPLE, READER_CASES, SNOWFLAKE, branch,
                                   by_id, commit, compile_failure, compile_room, configuration, dataset_sink,
                                   elements_of, enclave_spec, environment, export_connector, image, import_connector,
                                   interactive_room, match, modifications, next_pin, parse, pb, permissions_of,
                                   preview, python_script, r_script, raw_leaf, s3_sink, sql, sqlite, static_file,
                                   static_room, synthetic, table_leaf)

NEW = [11, 12, 13, 14]
LATEST = latest("data_science")
BUILT = list(range(9, LATEST + 1))
DECODE = "Failed to decode input: "


def all_kinds_but_the_differences():
    """One node of every kind whose elements no version from 9 on compiles differently."""
    return [
        raw_leaf("cred", "Cred"), sql("q", "Q", [("c", "cred")]), sqlite("s", "S", [("a", "cred"), ("b", "q")]),
        environment("env", "Env"), python_script("p", "P", ["cred", "m"], "env", [("util.py", "x = 1\n")]),
        r_script("rs", "RS"), synthetic("y", "Y", "q"), match("m", "M", ["cred", "q"]),
        s3_sink("k", "K", "cred", "q"), preview("v", "V", "p"),
        dataset_sink("d", "D", "cred", "q", {"zip": {"files": ["a.csv", "b.csv"]}}),
        import_connector("ia", "IA", {"azure": []}),
        import_connector("ig", "IG", {"gcs": {"objectKey": "o.csv", "bucket": "bucket"}}),
        export_connector("x", "X", {"aws": {"objectKey": "k", "bucket": "b", "region": "eu-west-1"}}, "ig",
                         {"raw": []}, "cred"),
    ]


ROLES = [{"user": "u@x", "permissions": [{"dataOwner": {"nodeId": "cred"}}, {"analyst": {"nodeId": "m"}},
                                         {"analyst": {"nodeId": "ia"}}, {"analyst": {"nodeId": "env"}},
                                         {"manager": {}}]}]


# ---------------------------------------------------------------------------------------------
# What every version compiles alike, and what it does not

def test_every_version_compiles_the_shared_node_kinds_to_the_same_room(pb):
    outputs = {v: compile_room(pb, all_kinds_but_the_differences(), version=v, participants=ROLES) for v in BUILT}
    reference, reference_output = outputs[16]
    for version, (data_room, output) in outputs.items():
        assert data_room == reference, version
        assert output.high_level.replace(f'{{"v{version}":'.encode(), b'{"v16":', 1) == reference_output.high_level


# Per version: the validation package pin of the shared validation environment, and which
# specification's worker protocol the static-content side of a table's validation runs with.
VALIDATION = [
    (11, b"qj_validation==0.1.2\n", "python"),
    (12, b"qj_validation==0.1.3", "python"),
    (13, b"qj_validation==0.1.4", "driver"),
    (14, b"qj_validation==0.1.7\n", "driver"),
    (15, b"qj_validation==0.1.8\n", "python"),
    (16, b"qj_validation==0.2.1\n", "python"),
]


@pytest.mark.parametrize("version, pin, driver_side", VALIDATION)
def test_table_leaves_differ_in_the_validation_pin_and_the_driver_protocol(pb, version, pin, driver_side):
    specs = {"driver": 1, "python": 2, "sql": 3}
    data_room, _ = compile_room(pb, [table_leaf("t", "T", drop_invalid_rows=True), sql("q", "Q", [("t", "t")])],
                                version=version, specs=specs, enableForceSparkValidation=True)
    elements = by_id(data_room)
    assert static_file(pb, elements["__validation_python_env_env_requirements"]) == pin
    assert json.loads(static_file(pb, elements["t_validation_args"])) == {
        "should_write_parquet": False, "force_spark_validation": True, "should_drop_invalid_rows": True}
    for static_id in ("t_validation_config", "t_validation_args", "__validation_script", "__validation_check"):
        side = branch(elements[static_id])
        assert (side.attestation_specification_id, side.protocol.version) == ("driver", specs[driver_side]), static_id
    validation = branch(elements["t_validation"])
    assert (validation.attestation_specification_id, validation.protocol.version) == ("python", 2)

    # Apart from those, the version 16 room.
    latest, _ = compile_room(pb, [table_leaf("t", "T", drop_invalid_rows=True), sql("q", "Q", [("t", "t")])],
                             specs=specs, enableForceSparkValidation=True)
    assert [e.id for e in elements_of(data_room)] == [e.id for e in elements_of(latest)]
    differing = {a.id for a, b in zip(elements_of(data_room), elements_of(latest)) if a != b}
    expected = set()
    if pin != VALIDATION[-1][1]:
        expected.add("__validation_python_env_env_requirements")
    if driver_side == "driver":
        expected |= {"t_validation_args", "t_validation_config", "__validation_script", "__validation_check",
                     "__validation_python_env_env_creation_script", "__validation_python_env_env_requirements",
                     "__validation_python_env_env_activation_script"}
    assert differing == expected


@pytest.mark.parametrize("version", NEW)
def test_the_static_content_specification_of_a_table_is_looked_up_from_version_13(pb, version):
    without_driver = {"python": 2, "sql": 3}
    text = static_room(configuration(pb, [table_leaf("t", "T")], specs=without_driver), version)
    if version >= 13:
        assert compile_failure(text) == COMPILE + "No driver enclave specification found for 'driver'"
    else:
        elements = by_id(parse(pb.data_room.DataRoom, _vob_py.compile_data_science_data_room(text).data_room))
        assert (branch(elements["t_validation_config"]).attestation_specification_id,
                branch(elements["t_validation_config"]).protocol.version) == ("driver", 2)
    # The Python specification is looked up first, in every version.
    neither = static_room(configuration(pb, [table_leaf("t", "T")], specs={"sql": 3}), version)
    assert compile_failure(neither) == COMPILE + "No python enclave specification found for 'python'"


SNOWFLAKE_REFUSALS = {
    9: "Snowflake import connector nodes are not supported in v9",
    11: "Snowflake import connector nodes are not supported in v11",
    12: "Snowflake import connector nodes are not supported in v12",
    13: "Snowflake connector nodes can only be added to Zoduzizi Vuzudoruz IZA >= v14",
}


@pytest.mark.parametrize("version", BUILT)
def test_snowflake_imports_are_refused_before_version_14_and_run_in_a_container_after(pb, version):
    nodes = [raw_leaf("cred", "Cred"), import_connector("i", "I", SNOWFLAKE), python_script("p", "P", ["i"])]
    refusal = SNOWFLAKE_REFUSALS.get(version, SNOWFLAKE_REFUSALS[9] if version == 10 else None)
    text = static_room(configuration(pb, nodes), version)
    if refusal:
        assert compile_failure(text) == COMPILE + refusal
    else:
        elements = by_id(parse(pb.data_room.DataRoom, _vob_py.compile_data_science_data_room(text).data_room))
        assert "i_container" in elements and "snowflake-python-environment_env_create" in elements
        assert image(pb, elements["i_container"]).HasField("proxy_configuration")
        dependencies = list(branch(elements["p_container"]).dependencies)
        assert "i_container" in dependencies and "i" not in dependencies
    # The credentials and the specification are checked first.
    unknown_spec = import_connector("i", "I", SNOWFLAKE)
    unknown_spec["kind"]["computation"]["kind"]["importConnector"]["specificationId"] = "x"
    for broken, message in ((import_connector("i", "I", SNOWFLAKE, "nobody"), "No node found for 'nobody'"),
                            (unknown_spec, "No enclave specification found for 'x'")):
        assert compile_failure(static_room(configuration(pb, [raw_leaf("cred"), broken]), version)) == (
            COMPILE + message)


@pytest.mark.parametrize("version, renamed", [(11, None), (12, None), (13, None), (14, "Stored"), (16, "Stored")])
def test_a_single_file_stored_by_a_dataset_sink_takes_the_dataset_name_from_version_14(pb, version, renamed):
    data_room, _ = compile_room(pb, [raw_leaf("cred"), sql("q", "Q"),
                                     dataset_sink("d", "D", "cred", "q", {"zip": {"files": ["inner.csv"]}})],
                                version=version)
    config = parse(pb.dataset_sink.DatasetSinkWorkerConfiguration, branch(by_id(data_room)["d"]).config)
    (selected,) = config.inputs[0].zip.files.files
    assert (selected.name, selected.rename if selected.HasField("rename") else None) == ("inner.csv", renamed)


@pytest.mark.parametrize("version", NEW)
def test_elements_that_look_odd_are_kept(pb, version):
    data_room, _ = compile_room(pb, [table_leaf("t", "T"), raw_leaf("cred"), export_connector(
        "x", "X", {"aws": {"objectKey": "k", "bucket": "b", "region": "eu-west-1"}}, "t", {"raw": []}, "cred")],
                                version=version, specs={"driver": 1, "python": 2, "s3": 6, "odd id": 7})
    elements = by_id(data_room)
    # A raw export lists the exported node's ids twice.
    assert list(branch(elements["x"]).dependencies) == ["cred", "t_validation", "t_validation_check",
                                                        "t_validation", "t_validation_check"]
    # The run options are named after the rules element.
    assert elements["t_validation_args"].computeNode.node_name == "t_validation_config"
    # An enclave specification's element is named by its id, unchanged.
    assert elements["odd id"].WhichOneof("element") == "attestationSpecification"


@pytest.mark.parametrize("version", NEW)
def test_dropping_invalid_rows_is_accepted(pb, version):
    data_room, _ = compile_room(pb, [table_leaf("t", "T", drop_invalid_rows=True)], version=version)
    assert json.loads(static_file(pb, by_id(data_room)["t_validation_args"]))["should_drop_invalid_rows"] is True


# The node failures of version 16 but the Snowflake one, which earlier versions report with their
# refusal.
@pytest.mark.parametrize("version", NEW)
@pytest.mark.parametrize("nodes, message", [p for p in FAILURES if "snowflake" not in p.id])
def test_node_failures_are_those_of_version_16(pb, version, nodes, message):
    assert compile_failure(static_room(configuration(pb, BASE_NODES + nodes), version)) == COMPILE + message


@pytest.mark.parametrize("version", NEW)
@pytest.mark.parametrize("added, start", HAZARDS)
def test_names_that_become_paths_or_hosts_are_checked(pb, version, added, start):
    message = compile_failure(static_room(configuration(pb, BASE_NODES + [added]), version))
    assert message.startswith(COMPILE + start), message


# ---------------------------------------------------------------------------------------------
# Commits

@pytest.mark.parametrize("version", NEW)
def test_commits_compile_verify_and_chain_their_pins(pb, version):
    room_id = "r00m"
    tag = f"v{version}"
    base = next_pin(room_id)
    first = commit("c1", room_id, base, table_leaf("t2", "T2"), ["analyst@x", "new@x"], [enclave_spec(pb, "extra", 11)])
    config = configuration(pb, BASE_NODES, PEOPLE, enableForceSparkValidation=True)
    initial = _vob_py.compile_data_science_data_room(interactive_room(config, version=version))
    compiled = parse(pb.data_room.ConfigurationCommit, _vob_py.compile_data_science_data_room(
        interactive_room(config, [first], version=version)).commits[0])
    assert (compiled.id, compiled.data_room_id, compiled.data_room_history_pin) == ("c1", room_id.encode(), base)
    added = modifications(pb, compiled)
    assert added[0] == ("add", "extra") and added[-2:] == [("add", "participant_new@x"),
                                                         ("change", "participant_analyst@x")]
    # A table leaf added by a commit brings its own copies of the shared validation elements, of
    # the version's pin, and is validated without force-Spark.
    in_commit = {m.add.element.id: m.add.element for m in compiled.modifications
                 if m.WhichOneof("modification") == "add"}
    requirements = static_file(pb, in_commit["__validation_python_env_env_requirements"])
    assert requirements == next(pin for v, pin, _ in VALIDATION if v == version)
    assert json.loads(static_file(pb, in_commit["t2_validation_args"]))["force_spark_validation"] is False

    pin1 = next_pin(room_id, compiled.SerializeToString())
    second = commit("c2", room_id, pin1, python_script("p", "P", ["t2"]), ["new@x"])
    text = interactive_room(config, [first, second], version=version)
    whole = _vob_py.compile_data_science_data_room(text)
    assert parse(pb.data_room.ConfigurationCommit, whole.commits[1]).data_room_history_pin == pin1
    assert _vob_py.verify_data_room(whole.data_room, whole.commits, whole.high_level) == whole.high_level.decode()

    context = initial.commit_context
    for room_commit, expected in zip([first, second], whole.commits):
        high = json.dumps({tag: room_commit})
        step = _vob_py.compile_data_science_commit(high, context)
        assert step.commit == expected
        verified = _vob_py.verify_configuration_commit(step.commit, high.encode(), context)
        assert json.loads(verified) == {tag: room_commit}
        context = step.commit_context
    assert compile_failure(json.dumps({tag: second}), _vob_py.compile_data_science_commit, context) == (
        COMPILE + "Merge conflict: Trying to add node that was added previously")
    other = 12 if version != 12 else 13
    assert compile_failure(json.dumps({f"v{other}": first}), _vob_py.compile_data_science_commit,
                           initial.commit_context) == COMPILE + "Incompatible compile context"


@pytest.mark.parametrize("version, outcome", [
    (13, SNOWFLAKE_REFUSALS[13]),
    (14, "imp_container"),
])
def test_a_snowflake_import_added_by_a_commit(pb, version, outcome):
    room_id = "r00m"
    people = [{"user": "a@x", "permissions": []}]
    initial = _vob_py.compile_data_science_data_room(
        interactive_room(configuration(pb, [raw_leaf("cred")], people), version=version))
    added = commit("c1", room_id, next_pin(room_id), import_connector("imp", "Imp", SNOWFLAKE), ["a@x"])
    text = json.dumps({f"v{version}": added})
    if not outcome.endswith("_container"):
        assert compile_failure(text, _vob_py.compile_data_science_commit, initial.commit_context) == COMPILE + outcome
        return
    compiled = parse(pb.data_room.ConfigurationCommit,
                     _vob_py.compile_data_science_commit(text, initial.commit_context).commit)
    (changed,) = [m.change.element for m in compiled.modifications if m.WhichOneof("modification") == "change"]
    assert permissions_of(changed)[-2:] == [("executeComputePermission", outcome),
                                            ("retrieveComputeResultPermission", outcome)]


# ---------------------------------------------------------------------------------------------
# Upgrades and records

def road_room(pb):
    nodes = all_kinds_but_the_differences() + [table_leaf("tab", "Tab", drop_invalid_rows=True),
                                               import_connector("sf", "SF", SNOWFLAKE)]
    people = PEOPLE + [{"user": "sf@x", "permissions": [{"analyst": {"nodeId": "sf"}}]}]
    room_id = "r00m"
    commits = [commit("c1", room_id, next_pin(room_id), sql("q2", "Q2", [("t", "tab")]), ["new@x"])]
    return configuration(pb, nodes, people, room_id=room_id), commits


@pytest.mark.parametrize("version", [9, 10, 11, 12, 13, 14])
def test_rooms_upgrade_along_the_road_to_the_latest_version(pb, version):
    config, commits = road_room(pb)
    for text, latest_room in ((static_room(config, version), static_room(config, LATEST)),
                              (interactive_room(config, commits, version), interactive_room(config, commits, LATEST))):
        upgraded = _vob_py.upgrade_data_science_data_room_to_latest(text)
        assert upgraded.encode() == _vob_py.compile_data_science_data_room(latest_room).high_level


@pytest.mark.parametrize("version", NEW)
def test_an_upgraded_room_compiles_as_before_where_the_versions_agree(pb, version):
    config = configuration(pb, all_kinds_but_the_differences(), ROLES)
    room_id = "r00m"
    text = interactive_room(config, [commit("c1", room_id, next_pin(room_id), sql("q2", "Q2"), ["new@x"])], version)
    before = _vob_py.compile_data_science_data_room(text)
    after = _vob_py.compile_data_science_data_room(_vob_py.upgrade_data_science_data_room_to_latest(text))
    assert (after.data_room, after.commits) == (before.data_room, before.commits)


def test_the_reader_names_every_built_version(pb):
    message = compile_failure('{"v3":{}}')
    tags = [int(tag) for tag in re.findall(r"`v(\d+)`", message.split("expected", 1)[1])]
    assert tags == sorted(tags) and all(version in tags for version in BUILT)
    assert tags[tags.index(9):] == BUILT


@pytest.mark.parametrize("version", NEW)
@pytest.mark.parametrize("make, message", READER_CASES)
def test_reader_messages_name_the_versions_records(pb, version, make, message):
    text = json.dumps({f"v{version}": make(configuration(pb, []))})
    expected = message.replace("{v}", str(version))
    assert compile_failure(text).startswith(DECODE + f'Error("{expected}"')


@pytest.mark.parametrize("version", NEW)
def test_configurations_by_position_and_commits_without_a_pin(pb, version):
    config = configuration(pb, [])
    values = list(config.values())
    assert compile_failure(json.dumps({f"v{version}": {"static": values[:15]}})).startswith(
        DECODE + f'Error("invalid length 15, expected struct DataScienceDataRoomConfigurationV{version} '
        'with 17 elements"')
    output = _vob_py.compile_data_science_data_room(json.dumps({f"v{version}": {"static": values[:16]}}))
    assert json.loads(output.high_level) == {f"v{version}": {"static": config}}
    pinless = commit("c1", "r00m", next_pin("r00m"), sql("q2", "Q2"))
    del pinless["historyPin"]
    assert "missing field `historyPin`" in compile_failure(interactive_room(config, [pinless], version))
