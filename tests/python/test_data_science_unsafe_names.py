"""Texts of a version 16 room that reach paths, command lines and endpoints: names with control
characters, names the SQLite worker would read as options, and import buckets and regions that
would change the address the import worker connects to. Refusals show such names escaped.
"""

import pytest

from test_data_science_v16 import (BASE_NODES, COMPILE, compile_failure, compile_room, configuration,  # noqa: F401
                                   dataset_sink, export_connector, import_connector, pb, python_script, raw_leaf,
                                   sqlite, static_room)

CONTROL = " cannot be used as a file name: it must not contain control characters"
OPTION = " cannot be used as a command-line argument: it must not begin with '-'"
BUCKET = " may only contain letters, digits, '.', '-' and '_'"
REGION = " may only contain letters, digits and '-'"


def aws(bucket="b", region="eu-west-1"):
    return {"aws": {"objectKey": "in.csv", "bucket": bucket, "region": region}}


def gcs(bucket):
    return {"gcs": {"objectKey": "in.csv", "bucket": bucket}}


@pytest.mark.parametrize("nodes, message", [
    # A C-string reader of the mount path sees "..".
    ([raw_leaf("up", "..\0"), python_script("c", "C", ["up"])], 'Node name "..\\0"' + CONTROL),
    ([raw_leaf("up", "\t..\n"), python_script("c", "C", ["up"])], 'Node name "\\t..\\n"' + CONTROL),
    ([raw_leaf("up", "a\x7fb"), sqlite("l", "L", [("a", "up")])], 'Node name "a\\u{7f}b"' + CONTROL),
    ([python_script("c", "C", additional=[("lib/\u0085.py", "")])], 'Script name "lib/\\u{85}.py"' + CONTROL),
    ([raw_leaf("k"), dataset_sink("d", "D", "k", "q", {"zip": {"files": ["ok.csv", "..\0/x"]}})],
     'File name "..\\0/x"' + CONTROL),
    ([export_connector("x", "X", aws(), "q", {"zipSingleFile": "out\r.csv"})], 'File name "out\\r.csv"' + CONTROL),
    # The SQLite worker is given its inputs and configuration as "--input NAME" and "--config NAME".
    ([raw_leaf("opt", "--config=/etc/x"), sqlite("l", "L", [("a", "opt")])], "Node name '--config=/etc/x'" + OPTION),
    ([sqlite("l", "-L", [("t", "tab")])], "Node name '-L_configuration'" + OPTION),
    # Import connectors: the worker builds its endpoint from the bucket and region.
    ([import_connector("i", "I", aws(bucket="evil.com/x?"))], "Bucket name 'evil.com/x?'" + BUCKET),
    ([import_connector("i", "I", aws(bucket="b@evil.com"))], "Bucket name 'b@evil.com'" + BUCKET),
    ([import_connector("i", "I", aws(region="eu.evil.com#"))], "Region 'eu.evil.com#'" + REGION),
    ([import_connector("i", "I", gcs("b@evil.com"))], "Bucket name 'b@evil.com'" + BUCKET),
])
def test_unsafe_names_are_refused_with_the_name_escaped(pb, nodes, message):
    assert compile_failure(static_room(configuration(pb, BASE_NODES + nodes))) == COMPILE + message


@pytest.mark.parametrize("nodes", [
    # Mounted only, never an argument: a leading '-' is a plain file name.
    [raw_leaf("dash", "-data"), python_script("c", "C", ["dash"])],
    [raw_leaf("mid", "a-b"), sqlite("l", "L-2", [("a", "mid")])],
    [python_script("c", "C", additional=[("lib/caf\u00e9 .py", "")])],
    [import_connector("i", "I", aws(bucket="my-bucket.1_x", region=""))],
    [import_connector("i", "I", gcs("my_bucket.example-1"))],
])
def test_safe_names_compile(pb, nodes):
    compile_room(pb, BASE_NODES + nodes)
