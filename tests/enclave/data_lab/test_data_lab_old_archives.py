"""The package archive of data labs of versions 3 and 4 holds exactly the current sources of its
build (the statistics only), and the bootstrap directories hold the placed files only."""

from dl_world import SCRIPTS, SPARK, pack_archive

V3_ROOTS = [SPARK / "common", SPARK / "profiles" / "dl_v3"]
V3_FILES = ["__init__.py", "data_lab/__init__.py", "data_lab/statistics.py", "error.py", "timing.py"]


def test_v3_archive_holds_the_current_sources():
    archive = SCRIPTS / "v3" / "qj_media_dcr.tar.gz"
    sources = pack_archive.collect(V3_ROOTS)
    assert sorted(sources) == V3_FILES
    assert pack_archive.members(archive.read_bytes()) == {f"qj_media_dcr/{name}": data for name, data in sources.items()}, (
        f"re-pack: tools/pack_archive.py --prefix qj_media_dcr --out {archive} " + " ".join(map(str, V3_ROOTS)))
    assert pack_archive.pack(sources, "qj_media_dcr") == archive.read_bytes()


def test_bootstrap_directories_hold_the_placed_files_only():
    # Versions 3-4, 5-10 and 11-12 share a bootstrap each; the packages of 5 to 12 are media builds.
    assert sorted(path.name for path in (SCRIPTS / "v3").iterdir()) == ["publisher_data_statistics.py",
                                                                         "qj_media_dcr.tar.gz"]
    for band in ("v5", "v11"):
        assert [path.name for path in (SCRIPTS / band).iterdir()] == ["publisher_data_statistics.py"]
