"""The committed resources of media-insights versions 0 to 3 are exactly their current sources:
each archive holds the package tree of its version, and every script the library gives a version
is its source, embedded under the version's path on its own or through an alias."""

import ast

import pytest

from mio_layout import SCRIPTS, VERSIONS, archive_files, archive_path, nodes, pack_archive, script_source
from support import resources

MODULES = {"__init__", "activation", "config", "db", "error", "helper", "ingest", "insights", "insights_pandas",
           "logger", "model_quality", "overlap", "relevant_users", "retarget", "score_users", "sql", "timing"}
V3_FILES = {f"{module}.py" for module in MODULES} | {"exclusion_targeting.py", "data_lab/__init__.py"}


@pytest.mark.parametrize("version", VERSIONS)
def test_archive_holds_current_sources(version):
    sources = archive_files(version)
    committed = pack_archive.members(archive_path(version).read_bytes())
    assert committed == {f"qj_media_dcr/{name}": data for name, data in sources.items()}
    assert set(sources) == (V3_FILES if version == 3 else {f"{module}.py" for module in MODULES})
    assert f"VERSION = {max(version, 2) if version else 0}".encode() in sources["config.py"]


def test_versions_share_all_but_their_settings():
    files = {version: archive_files(version) for version in VERSIONS}
    assert files[1] == files[2]
    for version in (0, 3):
        assert [name for name in files[2] if files[2][name] != files[version][name]] == ["config.py"]


@pytest.mark.parametrize("version", VERSIONS)
def test_scripts_are_their_sources(version):
    directory = SCRIPTS / f"v{version}"
    given = resources.listing(directory)
    assert {name.removesuffix(".py") for name in given if name.endswith(".py")} == set(nodes(version))
    assert given == {f"{node}.py" for node in nodes(version)} | {"qj_media_dcr.tar.gz"}
    for node in nodes(version):
        source = script_source(version, node)
        assert resources.source(directory / f"{node}.py") == source, f"v{version}/{node}.py is not {source}"
        ast.parse(resources.read_bytes(directory / f"{node}.py"))


def test_aliases_give_one_file_to_every_version_sharing_it():
    aliased = {path: source for path, source in resources.aliases().items() if path.startswith("scripts/media_insights/")}
    assert len(aliased) == 44
    for path, source in aliased.items():
        assert not (resources.ROOT / path).exists() and (resources.ROOT / source).is_file(), path
        assert int(source.split("/")[2][1:]) > int(path.split("/")[2][1:]), path  # a later version holds it
    assert archive_path(1) == archive_path(2) == SCRIPTS / "v2" / "qj_media_dcr.tar.gz"
    assert archive_path(0) != archive_path(3)


def test_script_variants_differ_where_versions_do():
    assert "hide_absolute_values_from_insights" not in script_source(0, "overlap_basic").read_text()
    assert "hide_absolute_values_from_insights" in script_source(1, "overlap_basic").read_text()
    assert "require_is_published" not in script_source(1, "get_audience_user_list").read_text()
    assert "require_is_published=True" in script_source(2, "get_audience_user_list").read_text()
    assert "matching_db_path" in script_source(3, "get_audience_user_list_for_advertiser").read_text()
    assert "score_users_for_model_evaluation" in script_source(3, "retrieve_model_quality_report").read_text()
