"""The committed archives of the data lab hold exactly the current sources of their builds, laid
out as the node graph expects, and the scripts directory holds nothing else."""

import pytest

from dl_world import API_ARCHIVE, API_SOURCES, BUILD_ROOTS, SCRIPTS, pack_archive, package_archive

PACKAGE_FILES = [
    "__init__.py", "activation.py", "audience.py", "config.py", "data_attributes.py", "data_lab/__init__.py",
    "error.py", "estimate_audience_size.py", "helper.py", "howso_model.py", "ingest.py", "insights.py",
    "insights_pandas.py", "logger.py", "lookalike_audience_statistics.py", "model_quality.py", "overlap.py",
    "relevant_users.py", "rounding.py", "score_users.py", "segmentation.py", "spark.py", "timing.py", "utils.py",
    "versions.py",
]
ARCHIVES = [(package_archive(build), "qj_media_dcr", roots) for build, roots in BUILD_ROOTS.items()]
ARCHIVES.append((API_ARCHIVE, "qj_media_dcr_api", [API_SOURCES]))


@pytest.mark.parametrize("archive,prefix,roots", ARCHIVES, ids=lambda value: getattr(value, "name", None))
def test_committed_archive_holds_the_current_sources(archive, prefix, roots):
    sources = pack_archive.collect(roots)
    committed = pack_archive.members(archive.read_bytes())
    assert committed == {f"{prefix}/{name}": content for name, content in sources.items()}, (
        f"re-pack: tools/pack_archive.py --prefix {prefix} --out {archive} " + " ".join(map(str, roots)))
    # Re-packing the same sources gives the same bytes.
    assert pack_archive.pack(sources, prefix) == archive.read_bytes()


def test_layout_of_the_archives():
    for build in BUILD_ROOTS:
        names = sorted(pack_archive.members(package_archive(build).read_bytes()))
        assert names == [f"qj_media_dcr/{name}" for name in PACKAGE_FILES]
    assert list(pack_archive.members(API_ARCHIVE.read_bytes())) == ["qj_media_dcr_api/__init__.py"]


def test_builds_differ_in_the_statistics_module_only():
    v13, v15 = (pack_archive.members(package_archive(build).read_bytes()) for build in ("v13", "v15"))
    assert [name for name in v15 if v13[name] != v15[name]] == ["qj_media_dcr/data_lab/__init__.py"]


def test_scripts_directory_holds_the_placed_files_only():
    # Versions 13 to 15 share the script and the API archive; versions 13 and 14 carry the v13 build.
    assert sorted(path.name for path in (SCRIPTS / "v15").iterdir()) == [
        "publisher_data_statistics.py", "qj_media_dcr.tar.gz", "qj_media_dcr_api.tar.gz"]
    assert [path.name for path in (SCRIPTS / "v13").iterdir()] == ["qj_media_dcr.tar.gz"]
