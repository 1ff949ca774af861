"""Calling the compiler from Python.

Run after `pip install .`:

    python examples/compile_example.py

Shows the node names a caller uses to address the datasets of a compiled data lab, and what a
failed call looks like. Room compilation joins this example as the room families are built.
"""

import _vob_py
from _vob_py import DataLabNode


def show_data_lab_nodes():
    # A data lab with the flag "MDCR_DATA_NODE_NAMES" names its dataset nodes as media data
    # rooms do; one without it uses the older "dataset_..." names.
    for flags in ([], ["MDCR_DATA_NODE_NAMES"]):
        print(f"data lab with features {flags}:")
        for node in (DataLabNode.Users, DataLabNode.Segments, DataLabNode.Demographics,
                     DataLabNode.Embeddings, DataLabNode.Statistics):
            print(f"  {node!r:26} -> {_vob_py.get_data_lab_node_id(node, flags)}")


def show_lookalike_node_names():
    print("lookalike-media node fed by each dataset type:")
    for data_type in ("MATCHING_DATA", "SEGMENTS_DATA", "DEMOGRAPHICS_DATA", "EMBEDDINGS_DATA", "OTHER"):
        name = _vob_py.get_lookalike_media_node_names_from_data_lab_data_type(data_type)
        print(f"  {data_type:18} -> {name}")


def show_a_failure():
    # Every failure is an OSError whose only argument is the function's prefix followed by the
    # reason.
    try:
        _vob_py.compile_data_lab_serialized("{}")
    except OSError as error:
        print(f"compile_data_lab_serialized failed: {error}")


if __name__ == "__main__":
    show_data_lab_nodes()
    show_lookalike_node_names()
    show_a_failure()
