"""Element ids a room's nodes and commits would share: a user's node named like an element the
compiler makes for another node is refused, naming the id and both origins; repeats of equal
elements (the environment Snowflake imports share, the shared validation nodes a commit's table
leaf brings again, an enclave specification given again) stay accepted.
"""

import base64
import json

import pytest

from test_data_science_v16 import (BASE_NODES, COMPILE, PEOPLE, SNOWFLAKE, commit, compile_failure,  # noqa: F401
                                   compile_room, configuration, enclave_spec, environment, import_connector,
                                   interactive_room, match, next_pin, parse, pb, python_script, raw_leaf, sqlite,
                                   static_room, table_leaf, attestation, delimited)

import _vob_py


def taken(element_id, by, holder):
    return COMPILE + f"Element id '{element_id}' of {by} is already used by an element of {holder}"


# Every node kind that forms element ids from its own id, with a raw leaf under one of them.
COLLISIONS = [
    pytest.param([python_script("p", "P"), raw_leaf("p_main_script_wrapped")],
                 taken("p_main_script_wrapped", "node 'p_main_script_wrapped'", "node 'p'"), id="scripting"),
    pytest.param([table_leaf("t"), raw_leaf("t_leaf")], taken("t_leaf", "node 't_leaf'", "node 't'"), id="table-leaf"),
    pytest.param([table_leaf("t"), raw_leaf("t_validation_report")],
                 taken("t_validation_report", "node 't_validation_report'", "node 't'"), id="table-report"),
    # The other way round: the compiler's element comes second.
    pytest.param([raw_leaf("t_leaf"), table_leaf("t")], taken("t_leaf", "node 't'", "node 't_leaf'"),
                 id="table-after-leaf"),
    pytest.param([match("m", "M", ["tab", "q"]), raw_leaf("m_script")],
                 taken("m_script", "node 'm_script'", "node 'm'"), id="match"),
    pytest.param([sqlite("s", "S", [("a", "tab")]), raw_leaf("s_configuration")],
                 taken("s_configuration", "node 's_configuration'", "node 's'"), id="sqlite"),
    pytest.param([environment("e", "E"), raw_leaf("e_env_activation_script")],
                 taken("e_env_activation_script", "node 'e_env_activation_script'", "node 'e'"), id="environment"),
    pytest.param([import_connector("i", "I", SNOWFLAKE), raw_leaf("snowflake-python-environment_env_create")],
                 taken("snowflake-python-environment_env_create", "node 'snowflake-python-environment_env_create'",
                       "node 'i'"), id="snowflake-environment"),
    # Elements the room holds beside its nodes.
    pytest.param([raw_leaf("python")], taken("python", "node 'python'", "enclave specification 'python'"),
                 id="enclave-specification"),
    pytest.param([raw_leaf("authentication_method")],
                 taken("authentication_method", "the authentication method", "node 'authentication_method'"),
                 id="authentication-method"),
    pytest.param([raw_leaf("participant_owner@x")],
                 taken("participant_owner@x", "participant 'owner@x'", "node 'participant_owner@x'"),
                 id="participant"),
]


@pytest.mark.parametrize("nodes, message", COLLISIONS)
def test_a_node_taking_another_elements_id_is_refused(pb, nodes, message):
    text = static_room(configuration(pb, BASE_NODES + nodes, PEOPLE))
    assert compile_failure(text) == message
    # The same in the initial configuration of an interactive room, and in every version of the
    # shared node model.
    assert compile_failure(interactive_room(configuration(pb, BASE_NODES + nodes, PEOPLE))) == message


def test_equal_repeats_are_accepted(pb):
    # Two Snowflake imports bring the same environment; an enclave specification given twice.
    config = configuration(pb, BASE_NODES + [import_connector("i", "I", SNOWFLAKE),
                                             import_connector("j", "J", SNOWFLAKE)])
    config["enclaveSpecifications"].append(enclave_spec(pb, "python", 2))
    data_room, _ = compile_room(pb, config["nodes"], enclaveSpecifications=config["enclaveSpecifications"])
    ids = [element.id for element in data_room.initial_configuration.elements]
    assert ids.count("snowflake-python-environment_env_create") == 2 and ids.count("python") == 2


def test_different_snowflake_environments_under_one_id_are_refused(pb):
    other = import_connector("j", "J", SNOWFLAKE)
    other["kind"]["computation"]["kind"]["importConnector"]["specificationId"] = "sql"
    text = static_room(configuration(pb, BASE_NODES + [import_connector("i", "I", SNOWFLAKE), other]))
    assert compile_failure(text) == taken("snowflake-python-environment_env_create", "node 'j'", "node 'i'")


ROOM_ID = "r00m"
ROOM_NODES = BASE_NODES + [python_script("p", "P")]


def compile_commits(pb, *commits):
    return _vob_py.compile_data_science_data_room(
        interactive_room(configuration(pb, ROOM_NODES, PEOPLE, room_id=ROOM_ID), list(commits)))


@pytest.mark.parametrize("added, specs, message", [
    pytest.param(raw_leaf("p_main_script_wrapped"), [],
                 taken("p_main_script_wrapped", "node 'p_main_script_wrapped'", "node 'p'"), id="scripting-element"),
    pytest.param(raw_leaf("tab_leaf"), [], taken("tab_leaf", "node 'tab_leaf'", "node 'tab'"), id="table-element"),
    pytest.param(raw_leaf("authentication_method"), [],
                 taken("authentication_method", "node 'authentication_method'", "the authentication method"),
                 id="authentication-method"),
    pytest.param(raw_leaf("participant_analyst@x"), [],
                 taken("participant_analyst@x", "node 'participant_analyst@x'", "participant 'analyst@x'"),
                 id="participant"),
    pytest.param(raw_leaf("r2"), "other-attestation",
                 taken("python", "enclave specification 'python'", "enclave specification 'python'"),
                 id="enclave-specification"),
    # Within the commit itself: its enclave specification and its node.
    pytest.param(raw_leaf("extra"), "extra", taken("extra", "node 'extra'", "enclave specification 'extra'"),
                 id="within-the-commit"),
])
def test_a_commit_adding_an_element_under_a_taken_id_is_refused(pb, added, specs, message):
    if specs == "other-attestation":
        spec = enclave_spec(pb, "python", 2)
        spec["attestationProtoBase64"] = base64.b64encode(
            delimited(attestation(pb, b"other").SerializeToString())).decode()
        specs = [spec]
    elif specs == "extra":
        specs = [enclave_spec(pb, "extra", 11)]
    room_commit = commit("c1", ROOM_ID, next_pin(ROOM_ID), added, [], specs)
    assert compile_failure(interactive_room(configuration(pb, ROOM_NODES, PEOPLE, room_id=ROOM_ID),
                                            [room_commit])) == message
    # Compiled on its own on the room's context: the same refusal.
    context = compile_commits(pb).commit_context
    assert compile_failure(json.dumps({"v16": room_commit}), _vob_py.compile_data_science_commit, context) == message


def test_a_commit_is_checked_against_the_earlier_commits(pb):
    first = commit("c1", ROOM_ID, next_pin(ROOM_ID), python_script("p2", "P2"))
    compiled = parse(pb.data_room.ConfigurationCommit, compile_commits(pb, first).commits[0])
    second = commit("c2", ROOM_ID, next_pin(ROOM_ID, compiled.SerializeToString()), raw_leaf("p2_container"))
    assert compile_failure(interactive_room(configuration(pb, ROOM_NODES, PEOPLE, room_id=ROOM_ID),
                                            [first, second])) == taken("p2_container", "node 'p2_container'",
                                                                       "node 'p2'")


def test_a_commit_may_repeat_equal_and_shared_elements(pb):
    # A table leaf brings the shared validation nodes again, also under another static-content
    # specification; an enclave specification the room has is given again unchanged.
    other_driver = table_leaf("t3")
    other_driver["kind"]["leaf"]["kind"]["table"]["validationNode"]["staticContentSpecificationId"] = "kelvarion.driver"
    first = commit("c1", ROOM_ID, next_pin(ROOM_ID), table_leaf("t2"), ["analyst@x"], [enclave_spec(pb, "python", 2)])
    output = compile_commits(pb, first)
    compiled = parse(pb.data_room.ConfigurationCommit, output.commits[0])
    added = [m.add.element.id for m in compiled.modifications if m.WhichOneof("modification") == "add"]
    assert "python" in added and "__validation_script" in added and "__validation_check" in added
    second = commit("c2", ROOM_ID, next_pin(ROOM_ID, compiled.SerializeToString()), other_driver)
    compile_commits(pb, first, second)


def test_a_commit_may_bring_the_snowflake_environment_again_but_not_another(pb):
    # The room's element is built again from the import that made it and compared.
    nodes = BASE_NODES + [import_connector("i", "I", SNOWFLAKE)]
    other = import_connector("k", "K", SNOWFLAKE)
    other["kind"]["computation"]["kind"]["importConnector"]["specificationId"] = "sql"
    room = configuration(pb, nodes, PEOPLE, room_id=ROOM_ID)
    output = _vob_py.compile_data_science_data_room(
        interactive_room(room, [commit("c1", ROOM_ID, next_pin(ROOM_ID), import_connector("j", "J", SNOWFLAKE))]))
    added = [m.add.element.id for m in parse(pb.data_room.ConfigurationCommit, output.commits[0]).modifications]
    assert "snowflake-python-environment_env_create" in added
    assert compile_failure(interactive_room(room, [commit("c1", ROOM_ID, next_pin(ROOM_ID), other)])) == taken(
        "snowflake-python-environment_env_create", "node 'k'", "node 'i'")
