"""The packages and scripts of lookalike-media rooms of versions 0 to 2 (compute version 0 carries
those of version 2): the committed archives hold the current sources, and every computation runs
in its own throwaway root on the small world of the lookalike package's tests, with results worked
out by hand there (the scoring of these rooms trains and scores in one step, without model
evaluations)."""

import ast
import json
import shutil
import sqlite3

import pytest

from lmo_layout import (PACKAGES, VERSIONS, archive_files, archive_path, archive_prefix, nodes, pack_archive,
                        script_names, script_path, script_text)
from lmo_room import WITHOUT_PACKAGE, dependencies, read_json, world

# Version 0 hides no overlap size: B's 50 matched persons round to 100 and are shown.
B_OVERLAP = {0: 100, 1: 0, 2: 0}
MATCHING = {0: "ingest_matching_info", 1: "ingest_matching_info", 2: "ingest_matching"}


def query(path, statement):
    connection = sqlite3.connect(path)
    try:
        return connection.execute(statement).fetchall()
    finally:
        connection.close()


def lines(path):
    return path.read_text().splitlines()


@pytest.mark.parametrize("version", VERSIONS)
def test_archive_holds_current_sources(version):
    package = f"qj_media_dcr-{PACKAGES[version][0]}"
    assert archive_prefix(version) == f"{package}/qj_media_dcr"
    sources = archive_files(version)
    assert pack_archive.members(archive_path(version).read_bytes()) == {
        f"{package}/qj_media_dcr/{name}": data for name, data in sources.items()}
    assert f"VERSION = {version}\n".encode() in sources["room_version.py"]
    assert ("matching_info.py" in sources) is (version < 2)


@pytest.mark.parametrize("version", VERSIONS)
def test_scripts_are_their_sources_with_the_versions_package(version):
    assert script_names(version) == {f"{node}.py" for node in nodes(version)}
    for node in nodes(version):
        text = script_path(version, node).read_text()
        assert text == script_text(version, node), node
        ast.parse(text)
        assert f'PACKAGE = "qj_media_dcr-{PACKAGES[version][0]}"' in text and "lm_dcr_config" not in text, node
    assert set(nodes(version)) == set(dependencies(version)) - WITHOUT_PACKAGE


@pytest.mark.parametrize("version", VERSIONS)
def test_ingestion_and_overlap(rooms, version):
    room = rooms(version)
    matching = room.output(MATCHING[version])
    if version >= 2:
        audiences = room.output("ingest_audiences")
        # 260 lines of A (the line of "m0000" three times) and 60 of B: 310 kept, 2 duplicates.
        assert read_json(audiences / "report.json") == {"audiences": {"num_ingested_rows": 310,
                                                                      "num_deduplicated_rows": 2}}
        audiences = audiences / "audiences.db"
    else:
        # One database holds both sides, the audiences' scratch ingestion is gone.
        assert sorted(path.name for path in matching.iterdir()) == ["matching.db", "timer_report.csv"]
        audiences = matching / "matching.db"
    assert query(audiences, "SELECT rowid, audience_type FROM audience_type_map") == [(1, "A"), (2, world.B)]
    assert query(audiences, "SELECT COUNT(*) FROM advertiser") == [(310,)]
    assert query(matching / "matching.db", "SELECT COUNT(*) FROM publisher") == [(world.MATCHABLE,)]
    assert not list(room.output("ingest_embeddings").iterdir())
    overlap = room.output("overlap_basic")
    assert query(overlap / "overlap.db", "SELECT audience_type, COUNT(*) FROM merged GROUP BY audience_type") == [
        (1, 200), (2, 50)]
    if version == 0:
        # Rounded to 100, halves away from zero, with no minimum overlap.
        assert read_json(overlap / "overlap.json") == {"overlap_statistics": [
            {"audience_type": "A", "advertiser_size": 300, "overlap_size": 200},
            {"audience_type": world.B, "advertiser_size": 100, "overlap_size": 100}]}
    else:
        assert not (overlap / "overlap.json").exists()


@pytest.mark.parametrize("version", VERSIONS)
def test_overlap_insights(rooms, version):
    output = rooms(version).output("consentless_overlap_insights")
    # A: 250 advertiser rows -> 300, 200 matched; B: 60 -> 100, 50 matched -> 100, below the
    # minimum overlap of 150 (versions 1 and 2) -> 0.
    assert read_json(output / "overlap.json") == {"overlap_statistics": [
        {"audience_type": "A", "advertiser_size": 300, "overlap_size": 200},
        {"audience_type": world.B, "advertiser_size": 100, "overlap_size": B_OVERLAP[version]}]}
    rows = {tuple(entry["columns"][:-5]): entry["rows"] for audience in read_json(output / "segments.json")["audiences"]
            if audience["audience_type"] == "A" for entry in audience["aggregations"]}
    assert rows[("interest",)] == [["sports", 3.333, 1.0, 0.3, 300, 200]]
    assert not (output / "db.db").exists()


def test_overlap_counts_persons_as_the_insights_do(rooms):
    """300 publisher users share 100 e-mails, all in audience A with 100 people the publisher
    lacks: the overlap is 100 persons, not 300 (user, audience) pairs above the audience's 200."""
    room = rooms(0)
    kept = dict(room.mounts)
    try:
        room.upload("matching", "".join(f"{world.user(i)},e{i // 3}\n" for i in range(300)))
        room.upload("audiences", "".join(f"e{i},A\n" for i in range(100)) + "".join(f"z{i},A\n" for i in range(100)))
        for node in ("ingest_matching_info", "overlap_basic", "consentless_overlap_insights"):
            run = room.run(node)
            assert run.status == 0, f"{node}:\n{run.log}"
        expected = {"overlap_statistics": [{"audience_type": "A", "advertiser_size": 200, "overlap_size": 100}]}
        assert read_json(room.output("overlap_basic") / "overlap.json") == expected
        assert read_json(room.output("consentless_overlap_insights") / "overlap.json") == expected
    finally:
        room.mounts = kept


@pytest.mark.parametrize("version", VERSIONS)
def test_scoring_in_one_step(rooms, version):
    room = rooms(version)
    output = room.output("score_users")
    scored = read_json(output / "scored_users.json")["scored_users"]
    assert [(entry["audience_type"], entry["path"], entry["num_users"], entry["publisher_population_size"])
            for entry in scored] == [("A", "scored-users_audience-1.csv", 315, world.USERS)]  # B: 50 seeds only
    users = [line.split(",")[0] for line in lines(output / "scored-users_audience-1.csv")]
    assert set(users[:len(world.SPORTS_USERS)]) == world.SPORTS_USERS
    # Neither the work database nor the training data stay in the result.
    assert sorted(path.name for path in output.iterdir()) == [
        "scored-users_audience-1.csv", "scored_users.json", "timer_report.csv"]


@pytest.mark.parametrize("version", VERSIONS)
def test_activation_sizes_and_modelled_insights(rooms, version):
    room = rooms(version)
    created = room.output("create_activated_audiences")
    assert read_json(created / "activated_audience_users.json") == {"activated_audiences": [
        {"audience_type": "A", "reach": 10, "num_users": 105, "users_file": "users_0.csv"},
        {"audience_type": "A", "reach": 50, "num_users": 315, "users_file": "users_2.csv"},
        {"audience_type": "A", "reach": 29, "num_users": 304, "users_file": "users_3.csv"}]}
    scored = [line.split(",")[0] for line in lines(room.output("score_users") / "scored-users_audience-1.csv")]
    assert lines(room.output("get_lookalike_audience") / "audience_users.csv") == scored[:105]

    sizes = read_json(room.output("compute_audience_sizes") / "audience_sizes.json")["audience_sizes"]
    assert [entry["reach"] for entry in sizes] == list(range(1, 31))  # 315 of 1050 kept: 30 %
    assert sizes[28] == {"audience_type": "A", "reach": 29, "size": 304}

    modelled = room.output("modelled_audience_insights")
    assert read_json(modelled / "overlap.json")["overlap_statistics"] == [
        {"audience_type": "A@@10", "advertiser_size": 100, "overlap_size": 100 if version == 0 else 0},
        {"audience_type": "A@@29", "advertiser_size": 300, "overlap_size": 300},
        {"audience_type": "A@@50", "advertiser_size": 300, "overlap_size": 300}]
    assert not (modelled / "db.db").exists()
    view = read_json(room.output("modelled_audience_insights_view") / "segments.json")
    assert [(audience["audience_type"], audience["reach"]) for audience in view["audiences"]] == [("A", 10.0)]


@pytest.mark.parametrize("request_, removed, message", [
    # Published under 10 (an int and a float of the same value): the pair compares by value.
    ({"audienceType": "A", "reach": 10}, None, None),
    ({"audienceType": "A", "reach": 0.1}, None,
     "The requested (audience, reach) is not in the list of published audiences"),
    ({"audienceType": "A", "reach": 50}, None,
     "The requested (audience, reach) is not in the list of published audiences"),  # not published
    ({"audienceType": "A", "reach": 29}, None,
     "The requested (audience, reach) is not in the list of published audiences"),  # no "is_published"
    ({"audienceType": world.B, "reach": 10}, None,
     "The requested (audience, reach) is not in the list of published audiences"),
    ({"audienceType": "A", "reach": 10}, "users_0.csv",
     "No file '/input/create_activated_audiences/users_0.csv' containing the requested audience users"),
])
def test_lookalike_audience_download(rooms, tmp_path, request_, removed, message):
    room = rooms(2)  # the script of every version
    kept = dict(room.mounts)
    try:
        room.upload("requested_audience.json", json.dumps(request_))
        if removed:
            created = tmp_path / "created"
            shutil.copytree(room.output("create_activated_audiences"), created)
            (created / removed).unlink()
            room.mounts["create_activated_audiences"] = created
        run = room.run("get_lookalike_audience")
        if message is None:
            assert run.status == 0, run.log
            assert (room.output("get_lookalike_audience") / "audience_users.csv").read_text() == \
                (kept["create_activated_audiences"] / "users_0.csv").read_text()
        else:
            assert run.status == 1 and f"Error: {message}" in run.log, run.log
            assert not (room.output("get_lookalike_audience") / "audience_users.csv").exists()
    finally:
        room.mounts = kept
