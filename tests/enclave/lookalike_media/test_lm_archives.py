"""The committed package archives hold exactly the current package sources, and the scripts of
each compute version are where the compiler takes them from."""

import ast

import pytest

from lm_enclave import ARCHIVE_ROOTS, SCRIPTS, DEPENDENCIES, archive_path, pack_archive, script_path

MODULES = {"__init__", "error", "logger", "timing", "db", "helper", "sql", "ingest", "relevant_users",
           "overlap", "insights", "insights_pandas", "model_quality", "score_users"}


@pytest.mark.parametrize("profile", sorted(ARCHIVE_ROOTS))
def test_archive_holds_current_sources(profile):
    committed = (SCRIPTS / profile / "qj_media_dcr.tar.gz").read_bytes()
    sources = pack_archive.collect(ARCHIVE_ROOTS[profile])
    assert pack_archive.members(committed) == {f"qj_media_dcr/{name}": data for name, data in sources.items()}
    assert set(sources) == {f"{module}.py" for module in MODULES}


def test_versions_differ_only_in_count_blurring():
    v1 = pack_archive.collect(ARCHIVE_ROOTS["v1"])
    v3 = pack_archive.collect(ARCHIVE_ROOTS["v3"])
    assert [name for name in v1 if v1[name] != v3[name]] == ["sql.py"]
    assert archive_path(1) == archive_path(2) != archive_path(3)


def test_scripts_of_every_version():
    for version in (1, 2, 3):
        for node in DEPENDENCIES:
            ast.parse(script_path(version, node).read_text())
    differing = {"consentless_overlap_insights", "modelled_audience_insights"}
    assert {path.stem for path in (SCRIPTS / "v3").glob("*.py")} == differing
    assert not (SCRIPTS / "v2").exists()
    for node in differing:
        v1, v3 = script_path(1, node).read_text(), script_path(3, node).read_text()
        assert "round_counts_to=ROUND_COUNTS_TO" in v1 and "add_noise" not in v1
        assert "add_noise=True" in v3 and "round_counts_to" not in v3
