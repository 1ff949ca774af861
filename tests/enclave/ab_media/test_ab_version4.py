"""The build of versions 4 and 5 (version 6's build with two differences): "audiences.json"
versions compared by their number, and the reach table's quality holding no curve, rather than
nothing, in a room without a ROC evaluation."""

import json

import pytest

import ab_world as world
from ab_enclave import ARCHIVE_ROOTS, import_package, pack_archive


@pytest.fixture(scope="module")
def qj4(tmp_path_factory):
    return import_package(tmp_path_factory.mktemp("ab_package_v4"), 4)


def test_build_differs_from_version_6_in_two_modules():
    v4, v6 = (pack_archive.collect(ARCHIVE_ROOTS[version]) for version in (4, 6))
    assert set(v4) == set(v6)
    assert sorted(name for name in v4 if v4[name] != v6[name]) == ["lookalike_audience_statistics.py", "versions.py"]


@pytest.mark.parametrize("version, accepted", [
    ("v0", True), ("v1", True), ("v2", False), ("v9", False), ("v10", False), ("v01", True), ("x", False), ("", True)])
def test_audiences_document_versions(qj4, tmp_path, version, accepted):
    path = tmp_path / "audiences.json"
    path.write_text(json.dumps({"version": version, "audiences": [world.advertiser("a", "A")]}))
    if accepted:
        assert len(qj4.AudiencesJson.from_file(str(path)).audiences) == 1
        return
    with pytest.raises(qj4.MediaDcrError) as error:
        qj4.AudiencesJson.from_file(str(path))
    assert error.value.safe_str() == f"audiences.json version {version} is newer than this DCR's supported version v1."


def test_supported_version_orders_by_number_and_writes_as_text(qj4):
    supported = qj4.AUDIENCES_JSON_SUPPORTED_VERSION
    assert json.dumps({"version": supported}) == '{"version": "v1"}' and f"{supported}" == "v1"
    assert supported == "v1" and hash(supported) == hash("v1")
    assert "v10" > supported and supported < "v10" and not "v10" <= supported and "v0" < supported
    # texts that are no numbered version order as text ("x" after "v1", "" before it)
    assert "x" > supported and "" < supported
    with pytest.raises(TypeError):
        assert 2 > supported


def statistics(qj, tmp_path, model_quality):
    directory = tmp_path / "scored"
    directory.mkdir()
    results = {"path": "x", "model_name": "XGB", "num_users": 3005, "publisher_population_size": 10000,
               "seed_audience_size": 150, "model_quality": model_quality, "num_audience_users_in_overlap": 5}
    (directory / "scored_users.json").write_text(json.dumps({"scored_users": [{"model_name": "XGB", "results": results}]}))
    qj.get_lookalike_audience_statistics(scored_users_dir=str(directory), output_dir=str(tmp_path))
    return json.loads((tmp_path / "lookalike_audience.json").read_text())


@pytest.mark.parametrize("model_quality", [None, {"pre_merge": {"roc_curve": []}, "post_merge": {}}])
def test_statistics_without_roc_hold_no_curve(qj4, tmp_path, model_quality):
    document = statistics(qj4, tmp_path, model_quality)
    assert document["quality"] == {"roc_curve": None}
    # 3000 addressable of 10000: 30 reach points, the size at p percent 100p
    assert [entry["size"] for entry in document["filtered_audiences"]] == [100 * p for p in range(1, 31)]
    assert all(entry["quality"] == {"roc_curve": None} for entry in document["filtered_audiences"])


def test_statistics_with_roc(qj4, tmp_path):
    roc = {"auc": 0.75, "fpr": [0.0, 0.12345, 1.0], "tpr": [0.0, 0.5, 1.0], "reach": [0.0, 0.5, 1.0],
           "test_set_size": 1049, "test_set_positive_examples_size": 149}
    document = statistics(qj4, tmp_path, {"pre_merge": {}, "post_merge": {"roc_curve": {"data": roc}}})
    assert document["quality"] == {"roc_curve": {
        "auc": 0.75, "fpr": [0.0, 0.123, 1.0], "tpr": [0.0, 0.5, 1.0], "reach": [0.0, 0.5, 1.0],
        "test_set_size": 1000, "test_set_positive_examples_size": 100}}
    # at 10 percent of reach: tpr 0.1, fpr 0.02469 (linear between the first two points)
    assert document["filtered_audiences"][9]["quality"] == {"roc_curve": {"tpr": 0.1, "fpr": 0.025}}
