"""The committed archives hold exactly the current package sources of each version, the version 6
build differs only where it should, the scripts are where the compiler takes them from, and the
packer's exclude lists work."""

import ast

import pytest

from ab_enclave import ARCHIVE_ROOTS, NODES, SCRIPTS, archive_path, pack_archive, script_path

MODULES = {"__init__", "activation", "audience", "config", "data_attributes", "data_lab/__init__",
           "data_lab/statistics", "error",
           "estimate_audience_size", "helper", "howso_model", "ingest", "insights", "insights_pandas", "logger",
           "lookalike_audience_statistics", "model_quality", "overlap", "relevant_users", "rounding",
           "score_users", "segmentation", "spark", "timing", "utils", "versions"}
V6_SCRIPTS = {"compute_insights", "compute_overlap", "compute_relevant_users", "create_audience_user_list",
              "create_audience_user_list_lal", "get_audience_user_list_for_advertiser",
              "get_audience_user_list_for_advertiser_lal", "get_audience_user_list_for_publisher",
              "get_audience_user_list_for_publisher_lal", "get_data_attributes", "ingest_embeddings",
              "prepare_user_data", "score_users", "score_users_for_model_evaluation"}


# The build of versions 0 and 1 has no Howso model and no pandas insights tables: 24 modules.
MODULES_V0 = MODULES - {"howso_model", "insights_pandas"}
V0_NODES = {"ingest_demographics", "ingest_segments", "ingest_embeddings", "ingest_audiences", "ingest_matching",
            "compute_relevant_users", "compute_overlap", "compute_overlap_statistics", "get_data_attributes",
            "prepare_user_data", "score_users", "compute_insights", "get_audiences_for_advertiser",
            "get_audiences_for_publisher", "score_users_for_model_evaluation", "retrieve_model_quality_report",
            "get_lookalike_audience_statistics_id",
            *(f"{kind}{suffix}" for suffix in ("", "_lal") for kind in (
                "estimate_audience_size_for_advertiser", "estimate_audience_size_for_publisher",
                "create_audience_user_list", "run_create_audience_user_list", "get_audience_user_list_for_publisher",
                "get_audience_user_list_for_advertiser"))}
V1_SCRIPTS = {f"get_audience_user_list_for_{party}{suffix}" for party in ("publisher", "advertiser")
              for suffix in ("", "_lal")}


@pytest.mark.parametrize("version", sorted(ARCHIVE_ROOTS))
def test_archive_holds_current_sources(version):
    sources = pack_archive.collect(ARCHIVE_ROOTS[version])
    assert pack_archive.members(archive_path(version).read_bytes()) == {
        f"qj_media_dcr/{name}": data for name, data in sources.items()}
    assert set(sources) == {f"{module}.py" for module in (MODULES_V0 if version <= 1 else MODULES)}


def test_versions_0_and_1_differ_in_the_audience_module_and_from_version_4_in_ingestion():
    v0, v1, v4 = (pack_archive.collect(ARCHIVE_ROOTS[version]) for version in (0, 1, 4))
    assert sorted(name for name in v1 if v0[name] != v1[name]) == ["audience.py"]
    assert sorted(name for name in v1 if v1[name] != v4[name]) == ["ingest.py"]
    assert b"def is_target_audience_advertiser" in v1["audience.py"]
    assert b"def is_target_audience_advertiser" not in v0["audience.py"]


def test_scripts_of_versions_0_and_1():
    assert {path.stem for path in (SCRIPTS / "v0").glob("*.py")} == V0_NODES
    assert {path.stem for path in (SCRIPTS / "v1").glob("*.py")} == V1_SCRIPTS
    for node in V0_NODES:
        text = script_path(0, node).read_text()
        ast.parse(text)
        # Every script but the run-create copies unpacks the package; all but the publisher's
        # audience list run in the utility package's error guard.
        assert ("qj_media_dcr.tar.gz" in text) == (not node.startswith("run_create")), node
        assert ("catch_safe_error()" in text) == (not node.startswith("run_create")
                                                  and node != "get_audiences_for_publisher"), node
    assert script_path(0, "run_create_audience_user_list").read_bytes() == script_path(
        0, "run_create_audience_user_list_lal").read_bytes()
    check = ('    if not config.enable_remarketing and requested_audience.is_target_audience_advertiser():\n'
             '        raise qj.MediaDcrError.from_safe("Target audience is of type advertiser, but remarketing is not '
             'allowed in this DCR")\n')
    for node in V1_SCRIPTS:
        v0, v1 = script_path(0, node).read_text(), script_path(1, node).read_text()
        assert v1.replace(check, "").replace("config = qj.load_config", "qj.load_config") == v0, node


def test_version_6_build_differs_in_its_settings_logging_and_session():
    v6, v7 = (pack_archive.collect(ARCHIVE_ROOTS[version]) for version in (6, 7))
    assert sorted(name for name in v7 if v6[name] != v7[name]) == ["logger.py", "spark.py", "versions.py"]


def test_scripts_of_both_versions():
    assert {path.stem for path in (SCRIPTS / "v6").glob("*.py")} == V6_SCRIPTS
    assert not (SCRIPTS / "v6" / "requirements.txt").exists()
    for version in (6, 7):
        for node in NODES:
            text = script_path(version, node).read_text()
            ast.parse(text)
            assert ("input_files=" in text) == (version == 6 and node.removesuffix("_lal") in {
                name.removesuffix("_lal") for name in V6_SCRIPTS}), node
    requirements = (SCRIPTS / "v7" / "requirements.txt").read_bytes()
    assert len(requirements) == 194 and requirements.endswith(b"\nhowso-engine==30.0.8")


def test_exclude_lists_leave_out_files_of_earlier_roots(tmp_path):
    common, profile = tmp_path / "common", tmp_path / "profile"
    for root, files in ((common, {"a.py": "a", "b.py": "b", "sub/c.py": "c"}), (profile, {"a.py": "A"})):
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
    (profile / ".pack-exclude").write_text("# not in this build\nb.py\n\nsub/c.py  # nor this\n")
    assert pack_archive.collect([common, profile]) == {"a.py": b"A"}
    assert pack_archive.collect([common]) == {"a.py": b"a", "b.py": b"b", "sub/c.py": b"c"}
    (profile / ".pack-exclude").write_text("d.py\n")
    with pytest.raises(ValueError, match="leaves out 'd.py', which no earlier root holds"):
        pack_archive.collect([common, profile])


@pytest.mark.parametrize("derive, expected", [
    # A method left out and a line replaced; the module follows its source.
    ("m.py from m.py\n  - X = 1\n  + X = 0\n  -\n  - def g():\n  -     return 2\n", b"X = 0\ndef f():\n    return 1\n"),
    # A module of another name, beside its source.
    ("old.py from m.py\n  - X = 1\n  + X = 0\n", b"X = 0\ndef f():\n    return 1\n\ndef g():\n    return 2\n"),
])
def test_derive_lists_make_modules_from_earlier_roots(tmp_path, derive, expected):
    common, profile = tmp_path / "common", tmp_path / "profile"
    common.mkdir()
    profile.mkdir()
    (common / "m.py").write_text("X = 1\ndef f():\n    return 1\n\ndef g():\n    return 2\n")
    (profile / ".pack-derive").write_text("# a build without g\n" + derive)
    name = derive.split(" ", 1)[0]
    assert pack_archive.collect([common, profile])[name] == expected
    # A later change of the source reaches the derived module.
    (common / "m.py").write_text((common / "m.py").read_text().replace("return 1", "return 10"))
    assert pack_archive.collect([common, profile])[name] == expected.replace(b"return 1\n", b"return 10\n")


@pytest.mark.parametrize("derive, file, message", [
    ("m.py from m.py\n  - X = 2\n", None, r"\.pack-derive: m.py: the lines \['X = 2'\] are nowhere in what m.py gives"),
    ("m.py from n.py\n  - X = 1\n", None, "derives 'm.py' from 'n.py', which no earlier root holds"),
    ("m.py from m.py\n  - X = 1\n", "m.py", "derives 'm.py', which the root holds as a file"),
    ("m.py from m.py\n", None, "m.py changes nothing of m.py"),
])
def test_derive_lists_that_do_not_fit_are_refused(tmp_path, derive, file, message):
    common, profile = tmp_path / "common", tmp_path / "profile"
    common.mkdir()
    profile.mkdir()
    (common / "m.py").write_text("X = 1\n")
    (profile / ".pack-derive").write_text(derive)
    if file:
        (profile / file).write_text("X = 3\n")
    with pytest.raises(ValueError, match=message):
        pack_archive.collect([common, profile])
