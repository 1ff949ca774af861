"""Calling the compiler from Python.

Run after `pip install .`:

    python examples/compile_example.py

Compiles a small version 16 data-science room (the version callers create today) and verifies
it, shows the node names a caller uses to address the datasets of a compiled data lab, and what a
failed call looks like (the last lines: a room with a mistake in it, refused on purpose).
"""

import json

import _vob_py
from _vob_py import DataLabNode

# A static data-science room: a raw dataset leaf, an SQL computation over it, its data owner and
# an analyst. "attestationProtoBase64" holds a length-delimited AttestationSpecification.
ROOM = {"v16": {"static": {
    "id": "c0ffee", "title": "Sales", "description": "Count the uploaded sales",
    "participants": [{"user": "owner@example.com", "permissions": [{"dataOwner": {"nodeId": "sales"}}]},
                     {"user": "analyst@example.com", "permissions": [{"analyst": {"nodeId": "count"}}]}],
    "nodes": [
        {"id": "sales", "name": "Sales", "kind": {"leaf": {"isRequired": True, "kind": {"raw": {}}}}},
        {"id": "count", "name": "Count", "kind": {"computation": {"kind": {"sql": {
            "specificationId": "sql-worker", "statement": "SELECT COUNT(*) FROM sales",
            "dependencies": [{"tableName": "sales", "nodeId": "sales"}]}}}}}],
    "enableDevelopment": False, "enclaveRootCertificatePem": "-----BEGIN CERTIFICATE-----...",
    "enclaveSpecifications": [{"id": "sql-worker", "attestationProtoBase64": "AA==", "workerProtocol": 1}],
    "enableServersideWasmValidation": False, "enableTestDatasets": False, "enablePostWorker": False,
    "enableSqliteWorker": False, "enableSafePythonWorkerStacktrace": False,
    "enableAllowEmptyFilesInValidation": False, "enableAirlock": False}}}


def show_a_data_science_room():
    compiled = _vob_py.compile_data_science_data_room(json.dumps(ROOM))
    print(f"version 16 room: DataRoom of {len(compiled.data_room)} bytes, {len(compiled.commits)} commits")
    verified = _vob_py.verify_data_room(compiled.data_room, compiled.commits, compiled.high_level)
    print(f"verified against its stored JSON: {verified == compiled.high_level.decode()}")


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
    # A failure, on purpose: the room's SQL computation reads the node "sale", which the room does
    # not have (its dataset is "sales"). Every failure is an OSError whose only argument is the
    # function's prefix followed by the reason.
    room = json.loads(json.dumps(ROOM))
    room["v16"]["static"]["nodes"][1]["kind"]["computation"]["kind"]["sql"]["dependencies"][0]["nodeId"] = "sale"
    try:
        _vob_py.compile_data_science_data_room(json.dumps(room))
    except OSError as error:
        print(f"a room with a mistake in it, refused as it should be: {error}")


if __name__ == "__main__":
    show_a_data_science_room()
    show_data_lab_nodes()
    show_lookalike_node_names()
    show_a_failure()
