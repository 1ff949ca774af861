"""DataLabNode and the two node-name lookups."""

import operator

import pytest

import _vob_py

Node = _vob_py.DataLabNode
FLAG = "MDCR_DATA_NODE_NAMES"

KINDS = [("Users", 1), ("Segments", 2), ("Demographics", 3), ("Embeddings", 4), ("Statistics", 5)]


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


@pytest.mark.parametrize("name, number", KINDS)
def test_each_kind_is_one_instance_with_its_name_and_number(name, number):
    node = getattr(Node, name)
    assert type(node) is Node
    assert getattr(Node, name) is node
    assert repr(node) == str(node) == f"DataLabNode.{name}"
    assert int(node) == number


def test_the_class_has_exactly_five_instances():
    assert [key for key, value in vars(Node).items() if type(value) is Node] == [name for name, _ in KINDS]


@pytest.mark.parametrize("left, right, equal", [
    (Node.Users, Node.Users, True),
    (Node.Users, Node.Segments, False),
    (Node.Segments, 2, True),
    (2, Node.Segments, True),
    (Node.Statistics, 4, False),
    (Node.Users, True, True),
    (True, Node.Users, True),
    (True, Node.Segments, False),
    (Node.Users, False, False),
    (Node.Segments, Index(2), True),
    (Node.Segments, 2.0, False),
    (Node.Segments, "Segments", False),
    (Node.Segments, None, False),
    (Node.Users, 1 + 2 ** 64, False),
    (Node.Users, -(2 ** 63) - 1, False),
])
def test_equality_by_kind_number(left, right, equal):
    assert (left == right) is equal
    assert (left != right) is (not equal)


@pytest.mark.parametrize("compare", [operator.lt, operator.le, operator.gt, operator.ge])
def test_nodes_are_not_ordered(compare):
    with pytest.raises(TypeError):
        compare(Node.Users, Node.Segments)
    with pytest.raises(TypeError):
        compare(Node.Users, 2)


@pytest.mark.parametrize("use", [hash, lambda node: {node}, lambda node: {node: 1}])
def test_nodes_are_unhashable(use):
    with pytest.raises(TypeError):
        use(Node.Users)


@pytest.mark.parametrize("use", [operator.index, lambda node: [0, 1, 2][node], lambda node: "abc"[node:]])
def test_nodes_are_not_indexes(use):
    with pytest.raises(TypeError):
        use(Node.Users)


@pytest.mark.parametrize("node, flags, expected", [
    (Node.Users, [], "dataset_users"),
    (Node.Segments, [], "dataset_segments"),
    (Node.Demographics, [], "dataset_demographics"),
    (Node.Embeddings, [], "dataset_embeddings"),
    (Node.Statistics, [], "publisher_data_statistics"),
    (Node.Users, [FLAG], "matching"),
    (Node.Segments, [FLAG], "segments"),
    (Node.Demographics, [FLAG], "demographics"),
    (Node.Embeddings, [FLAG], "embeddings"),
    (Node.Statistics, [FLAG], "publisher_data_statistics"),
    (Node.Users, ["OTHER", FLAG, FLAG], "matching"),
    (Node.Users, (FLAG,), "matching"),
    (Node.Users, [FLAG.lower()], "dataset_users"),
    (Node.Users, [" " + FLAG], "dataset_users"),
    (Node.Users, [FLAG + " "], "dataset_users"),
    (Node.Users, [FLAG + "\0"], "dataset_users"),
    (Node.Users, ["MDCR_DATA_NODE_NAME"], "dataset_users"),
    (Node.Statistics, ["OTHER"], "publisher_data_statistics"),
])
def test_get_data_lab_node_id(node, flags, expected):
    assert _vob_py.get_data_lab_node_id(node, flags) == expected


@pytest.mark.parametrize("data_type, expected", [
    ("MATCHING_DATA", "matching"),
    ("SEGMENTS_DATA", "segments"),
    ("DEMOGRAPHICS_DATA", "demographics"),
    ("EMBEDDINGS_DATA", "embeddings"),
    ("segments_data", "Unknown"),
    ("SEGMENTS_DATA ", "Unknown"),
    (" SEGMENTS_DATA", "Unknown"),
    ("SEGMENTS_DATA\0", "Unknown"),
    ("SEGMENTS", "Unknown"),
    ("", "Unknown"),
    ("USERS_DATA", "Unknown"),
])
def test_get_lookalike_media_node_names_from_data_lab_data_type(data_type, expected):
    assert _vob_py.get_lookalike_media_node_names_from_data_lab_data_type(data_type) == expected


def test_lookups_return_new_text_objects():
    result = _vob_py.get_lookalike_media_node_names_from_data_lab_data_type("MATCHING_DATA")
    assert type(result) is str
    assert type(_vob_py.get_data_lab_node_id(Node.Users, [])) is str
