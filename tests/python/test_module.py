"""The module as a whole: registration, signatures, classes, binding and the OSError of every
function."""

import importlib
import inspect
import os
import sys
import weakref

import pytest

import _vob_py
from module_surface import CLASSES, FUNCTIONS, callable_functions, plain_value

FUNCTION_NAMES = [name for name, *_ in FUNCTIONS]


def test_all_lists_the_classes_then_the_functions_in_registration_order():
    assert len(FUNCTION_NAMES) == 37
    assert type(_vob_py.__all__) is list
    assert _vob_py.__all__ == CLASSES + FUNCTION_NAMES


def test_module_has_empty_documentation_and_nothing_public_beyond_all():
    assert _vob_py.__doc__ == ""
    public = {name for name in dir(_vob_py) if not name.startswith("_")}
    assert public == set(CLASSES + FUNCTION_NAMES)


@pytest.mark.parametrize("name, params", [(name, params) for name, params, *_ in FUNCTIONS])
def test_function_signature_is_its_only_documentation(name, params):
    function = getattr(_vob_py, name)
    expected = "(" + ", ".join(argument for argument, _ in params) + ")"
    assert function.__text_signature__ == expected
    assert function.__doc__ is None
    signature = inspect.signature(function)
    assert list(signature.parameters) == [argument for argument, _ in params]
    assert all(p.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD and p.default is inspect.Parameter.empty
               for p in signature.parameters.values())


@pytest.mark.parametrize("name", FUNCTION_NAMES)
def test_function_is_a_builtin_bound_to_the_module(name):
    function = getattr(_vob_py, name)
    assert inspect.isbuiltin(function)
    assert function.__module__ == "_vob_py"
    assert function.__self__ is _vob_py
    assert function.__name__ == name


def test_verify_data_room_signature():
    assert str(inspect.signature(_vob_py.verify_data_room)) == "(low_level_data_room, low_level_commits, high_level)"


def test_importing_again_after_removal_gives_the_same_module():
    first = importlib.import_module("_vob_py")
    del sys.modules["_vob_py"]
    try:
        again = importlib.import_module("_vob_py")
    finally:
        sys.modules["_vob_py"] = first
    assert again is first
    assert again.DataLabNode is first.DataLabNode


def test_import_in_a_sub_interpreter_is_refused(tmp_path):
    testcapi = pytest.importorskip("_testcapi")
    outcome = tmp_path / "outcome.txt"
    code = (
        "import sys\n"
        f"sys.path.insert(0, {os.path.dirname(_vob_py.__file__)!r})\n"
        "try:\n"
        "    import _vob_py\n"
        "    result = 'imported'\n"
        "except ImportError as error:\n"
        "    result = 'ImportError: ' + str(error)\n"
        f"open({str(outcome)!r}, 'w').write(result)\n"
    )
    assert testcapi.run_in_subinterp(code) == 0
    assert outcome.read_text().startswith("ImportError: ")
    assert "sub-interpreter" in outcome.read_text()
    # The first interpreter's module still works.
    assert _vob_py.get_lookalike_media_node_names_from_data_lab_data_type("MATCHING_DATA") == "matching"


class TestClasses:
    @pytest.mark.parametrize("name", CLASSES)
    def test_class_claims_no_module_and_has_no_documentation(self, name):
        cls = getattr(_vob_py, name)
        assert cls.__module__ == "builtins"
        assert cls.__name__ == name
        assert cls.__qualname__ == name
        assert repr(cls) == f"<class 'builtins.{name}'>"
        assert cls.__doc__ is None
        assert cls.__bases__ == (object,)

    @pytest.mark.parametrize("name", CLASSES)
    def test_class_has_no_constructor(self, name):
        cls = getattr(_vob_py, name)
        for make in (lambda: cls(), lambda: cls(1), lambda: cls.__new__(cls)):
            with pytest.raises(TypeError) as raised:
                make()
            assert str(raised.value) == f"No constructor defined for {name}"

    @pytest.mark.parametrize("name", CLASSES)
    def test_class_cannot_be_subclassed(self, name):
        with pytest.raises(TypeError):
            type("Sub", (getattr(_vob_py, name),), {})

    @pytest.mark.parametrize("name", CLASSES)
    def test_class_members_cannot_be_rebound(self, name):
        cls = getattr(_vob_py, name)
        with pytest.raises(TypeError):
            cls.extra = 1
        assert not hasattr(cls, "extra")

    def test_instances_have_no_dictionary_no_weak_references_and_take_no_attributes(self):
        node = _vob_py.DataLabNode.Users
        assert not hasattr(node, "__dict__")
        with pytest.raises(TypeError):
            weakref.ref(node)
        with pytest.raises(AttributeError):
            node.kind = 2
        assert _vob_py.DataLabNode.Users == 1

    @pytest.mark.parametrize("name, getters", [
        ("DataScienceDataRoomCompileOutput", ["data_room", "commits", "high_level", "commit_context"]),
        ("DataScienceCommitCompileOutput", ["commit", "high_level", "commit_context"]),
        ("PyCommitCompileContext", []),
    ])
    def test_output_classes_have_getters_without_documentation(self, name, getters):
        cls = getattr(_vob_py, name)
        own = [key for key, value in vars(cls).items() if inspect.isgetsetdescriptor(value)]
        assert own == getters
        assert all(vars(cls)[getter].__doc__ is None for getter in getters)


def call_with_plain_values(name, params):
    return getattr(_vob_py, name)(*[plain_value(_vob_py, kind) for _, kind in params])


class TestFailures:
    @pytest.mark.parametrize("name, params, prefixes", [e for e in callable_functions() if e[2]])
    def test_failure_is_exactly_oserror_with_one_prefixed_message(self, name, params, prefixes):
        with pytest.raises(OSError) as raised:
            call_with_plain_values(name, params)
        error = raised.value
        assert type(error) is OSError
        assert len(error.args) == 1
        message = error.args[0]
        assert str(error) == message
        assert any(message.startswith(prefix) for prefix in prefixes), message
        assert (error.errno, error.strerror, error.filename) == (None, None, None)
        assert error.__cause__ is None and error.__context__ is None

    # An error that echoes its input, or a driver's failure text, is cut at 1048576 bytes with the
    # debug texts' marker (shorter ones, in every other test, stay whole).
    @pytest.mark.parametrize("call, head, repeated", [
        pytest.param(lambda: _vob_py.create_media_insights_dcr_serialized('{"' + "v" * (1 << 21) + '":{}}'),
                     "Failed to create Media Insights DCR: unknown variant `", "v", id="unknown variant"),
        pytest.param(lambda: _vob_py.compile_data_science_data_room('"' + "x" * (1 << 21) + '"'),
                     "Failed to decode input: ", "x", id="string for an object"),
        pytest.param(lambda: _vob_py.decompile_media_insights_response_serialized(
            '{"retrieveDataRoom":{"dataRoomIdHex":""}}',
            b"\x85\x80\x80\x01\x0a\x80\x80\x80\x01" + b"f" * (1 << 21)),
            "Failed to decompile MIDCR response: ", "f", id="driver failure"),
    ])
    def test_long_failure_texts_are_cut(self, call, head, repeated):
        with pytest.raises(OSError) as raised:
            call()
        message = raised.value.args[0]
        marker = " ... (debug text cut at 1048576 bytes)"
        assert message.startswith(head) and message.endswith(marker)
        assert len(message) == (1 << 20) + len(marker)
        assert message[-len(marker) - 1000:-len(marker)] == repeated * 1000

    def test_every_argument_may_be_given_by_keyword(self):
        arguments = dict(data_lab="{}", driver_spec="{}", python_spec="{}", root_certificate_pem="PEM")
        with pytest.raises(OSError) as by_name:
            _vob_py.update_data_lab_enclave_specifications_serialized(**arguments)
        with pytest.raises(OSError) as by_position:
            _vob_py.update_data_lab_enclave_specifications_serialized(*arguments.values())
        assert by_name.value.args == by_position.value.args

    def test_positional_and_keyword_arguments_mix(self):
        assert _vob_py.get_data_lab_node_id(_vob_py.DataLabNode.Users, flags=["MDCR_DATA_NODE_NAMES"]) == "matching"
        assert _vob_py.get_data_lab_node_id(flags=[], input=_vob_py.DataLabNode.Segments) == "dataset_segments"


class TestBinding:
    @pytest.mark.parametrize("call", [
        pytest.param(lambda f: f(), id="missing"),
        pytest.param(lambda f: f("a", "b"), id="too many positional"),
        pytest.param(lambda f: f("a", input="b"), id="repeated"),
        pytest.param(lambda f: f(inputs="a"), id="unknown keyword"),
        pytest.param(lambda f: f("a", extra=1), id="unknown keyword after positional"),
    ])
    def test_binding_errors_name_the_function(self, call):
        with pytest.raises(TypeError) as raised:
            call(_vob_py.compile_data_science_data_room)
        assert "compile_data_science_data_room" in str(raised.value)

    def test_missing_arguments_are_named(self):
        with pytest.raises(TypeError) as raised:
            _vob_py.update_data_lab_enclave_specifications_serialized("{}", python_spec="{}")
        assert "'driver_spec'" in str(raised.value) and "'root_certificate_pem'" in str(raised.value)

    def test_binding_comes_before_conversion(self):
        # The surplus argument is reported, not the wrong type of the first.
        with pytest.raises(TypeError) as raised:
            _vob_py.compile_data_science_data_room(1, 2)
        assert not str(raised.value).startswith("argument ")
