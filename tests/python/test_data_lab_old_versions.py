"""Data labs of compute versions 0 to 12 through the module. Their rooms are compiled on the one
statistics graph; while a version's statistics script or package archive is not embedded its
compile is refused, naming the first resource it lacks, after every other check. (The rooms
themselves are checked in tests/cpp/data_lab/older_versions_test.cpp with stand-in resources.)
"""

import json

import pytest

import _vob_py
from test_data_lab import COMPILE, create, create_request
from test_media_insights import failure, pb  # noqa: F401  (pb is a fixture)

# The version, the first enclave resource it still lacks, and the resources it shares with a
# media room's build (which are embedded).
REFUSALS = [
    (0, "scripts/data_lab/v0/publisher_data_statistics.py"),
    (1, "scripts/data_lab/v1/publisher_data_statistics.py"),
    (2, "scripts/data_lab/v2/publisher_data_statistics.py"),
    (3, "scripts/data_lab/v3/qj_media_dcr.tar.gz"),
    (4, "scripts/data_lab/v3/qj_media_dcr.tar.gz"),
    (5, "scripts/data_lab/v5/publisher_data_statistics.py"),
    (6, "scripts/data_lab/v5/publisher_data_statistics.py"),
    (7, "scripts/data_lab/v5/publisher_data_statistics.py"),
    (8, "scripts/data_lab/v5/publisher_data_statistics.py"),
    (9, "scripts/data_lab/v5/publisher_data_statistics.py"),
    (10, "scripts/data_lab/v5/publisher_data_statistics.py"),
    (11, "scripts/data_lab/v11/publisher_data_statistics.py"),
    (12, "scripts/data_lab/v11/publisher_data_statistics.py"),
]


def refusal(version, resource):
    return (COMPILE + f"Data-lab compute version v{version} cannot be compiled yet: "
            f"its enclave resource {resource} is not embedded")


@pytest.mark.parametrize("version, resource", REFUSALS)
def test_missing_resources_are_named(pb, version, resource):
    switches = {"hasDemographics": True, "hasEmbeddings": True}
    if version >= 2:
        switches["hasSegments"] = True
    text = _vob_py.create_data_lab_serialized(json.dumps({f"v{version}": create_request(pb, version, **switches)}))
    assert failure(_vob_py.compile_data_lab_serialized, text) == refusal(version, resource)


@pytest.mark.parametrize("version", [0, 5, 12])
def test_other_errors_come_before_missing_resources(pb, version):
    lab = json.loads(create(pb, version))
    compute = lab["v0"]["compute"][f"v{version}"]
    compute["pythonEnclaveSpecification"]["attestationProtoBase64"] = "!"
    assert failure(_vob_py.compile_data_lab_serialized, json.dumps(lab)).startswith(
        COMPILE + "Failed to decode attestation specification: ")
    compute["pythonEnclaveSpecification"]["attestationProtoBase64"] = "AA=="  # an empty specification
    compute["numEmbeddings"] = 65537
    lab["v0"]["provides"]["optional"].append({"name": "EMBEDDINGS_DATA", "details": {"type": "DATASET"}})
    assert failure(_vob_py.compile_data_lab_serialized, json.dumps(lab)) == (
        COMPILE + "Cannot compile a data lab with 65537 embedding columns (numEmbeddings): at most 65536 are supported")
