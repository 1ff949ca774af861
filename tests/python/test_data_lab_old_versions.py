"""Data labs of compute versions 0 to 12 through the module. Their rooms are compiled on the one
statistics graph and carry the embedded statistics script and package archive of their version.
(The rooms themselves, and the refusal of a version whose resource is not embedded, are checked in
tests/cpp/data_lab/graph_by_version_test.cpp with stand-in resources.)
"""

import json

import pytest

import _vob_py
from support import resources
from test_data_lab import COMPILE, ROOT_SCRIPTS, compile_lab, create
from test_media_insights import by_id, failure, pb, static_content  # noqa: F401  (pb is a fixture)

SCRIPTS = ROOT_SCRIPTS.parent

# The version and the script and package archive its room carries (the package of a media room's
# build where the lab's statistics are part of that package).
COMPILED = [
    *[(version, f"data_lab/v{version}/publisher_data_statistics.py", None) for version in (0, 1, 2)],
    (3, "data_lab/v3/publisher_data_statistics.py", "data_lab/v3/qj_media_dcr.tar.gz"),
    (4, "data_lab/v3/publisher_data_statistics.py", "data_lab/v3/qj_media_dcr.tar.gz"),
    (5, "data_lab/v5/publisher_data_statistics.py", "media_insights/v4/qj_media_dcr.tar.gz"),
    *[(version, "data_lab/v5/publisher_data_statistics.py", "media_insights/v5/qj_media_dcr.tar.gz")
      for version in range(6, 11)],
    (11, "data_lab/v11/publisher_data_statistics.py", "ab_media/v7/qj_media_dcr.tar.gz"),
    (12, "data_lab/v11/publisher_data_statistics.py", "ab_media/v7/qj_media_dcr.tar.gz"),
]


def switched_on(version):
    switches = {"hasDemographics": True, "hasEmbeddings": True}
    if version >= 2:
        switches["hasSegments"] = True
    return switches


@pytest.mark.parametrize("version, script, package", COMPILED)
def test_complete_versions_compile_with_their_resources(pb, version, script, package):
    elements = by_id(compile_lab(pb, create(pb, version, **switched_on(version))))
    assert static_content(pb, elements["publisher_data_statistics_script"]) == resources.read_bytes(SCRIPTS / script)
    container = elements["publisher_data_statistics"].computeNode.branch
    if package is None:  # the pandas script of versions 0 to 2 comes alone
        assert "qj_media_dcr" not in elements
        assert list(container.dependencies[:2]) == ["data_lab_config", "publisher_data_statistics_script"]
    else:
        assert static_content(pb, elements["qj_media_dcr"]) == (SCRIPTS / package).read_bytes()
        assert list(container.dependencies[:3]) == ["data_lab_config", "publisher_data_statistics_script",
                                                    "qj_media_dcr"]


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
