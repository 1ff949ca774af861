"""The committed package archives hold exactly the current sources of their builds, and the scripts
are the files the node graph places."""

import importlib.util

import pytest

from mi_room import NODES, PACKAGES, REPO, SCRIPTS, archive

spec = importlib.util.spec_from_file_location("pack_archive", REPO / "tools" / "pack_archive.py")
pack_archive = importlib.util.module_from_spec(spec)
spec.loader.exec_module(pack_archive)

BUILDS = {5: [PACKAGES / "common"], 4: [PACKAGES / "common", PACKAGES / "profiles" / "mi_v4"]}
PACKAGE_FILES = ["__init__.py", "activation.py", "config.py", "data_lab/__init__.py", "data_lab/statistics.py",
                 "error.py",
                 "exclusion_targeting.py", "helper.py", "ingest.py", "insights.py", "insights_pandas.py",
                 "logger.py", "model_quality.py", "overlap.py", "relevant_users.py", "retarget.py",
                 "score_users.py", "timing.py", "utils.py"]


@pytest.mark.parametrize("version", sorted(BUILDS))
def test_committed_archive_holds_the_current_sources(version):
    sources = pack_archive.collect(BUILDS[version])
    committed = pack_archive.members(archive(version).read_bytes())
    assert committed == {f"qj_media_dcr/{name}": content for name, content in sources.items()}, (
        f"re-pack: tools/pack_archive.py --prefix qj_media_dcr --out {archive(version)} "
        + " ".join(str(root) for root in BUILDS[version]))
    assert sorted(sources) == PACKAGE_FILES


def test_version_4_differs_only_in_its_profile():
    v4, v5 = (pack_archive.members(archive(version).read_bytes()) for version in (4, 5))
    assert [name for name in v5 if v4[name] != v5[name]] == ["qj_media_dcr/helper.py"]
    assert b"SCORING_RECORDS_SEED_AUDIENCE_SIZE = True" in v5["qj_media_dcr/helper.py"]
    assert b"SCORING_RECORDS_SEED_AUDIENCE_SIZE = False" in v4["qj_media_dcr/helper.py"]


def test_one_script_per_node_and_nothing_else():
    placed = sorted(path.name for path in (SCRIPTS / "v5").iterdir())
    assert placed == sorted([f"{node}.py" for node in NODES] + ["qj_media_dcr.tar.gz"])
    assert len(NODES) == 19
    # Version 4 places version 5's scripts: only its own archive lives under v4/.
    assert [path.name for path in (SCRIPTS / "v4").iterdir()] == ["qj_media_dcr.tar.gz"]
