"""The media-insights package of versions 0 to 3, called in this process on tiny databases and
files whose results are worked out by hand (noise off where a function allows it)."""

import json
import os

import pytest

import mio_world as world

# Tiny datasets: the publisher's users p1..p6 (p5 and p6 unmatchable), the advertiser's audience
# "A" = p1, p2, p3 (p1 through two ids), and `world.B` = p4 and an id the publisher lacks.
MATCHING = "p1,m1\np1,m1b\np2,m2\np3,m3\np4,m4\n"
AUDIENCES = f'm1,A\nm1b,A\nm2,A\nm3,A\nm4,"{world.B}"\nzz,"{world.B}"\nm2,A\n'
SEGMENTS = "p1,sports\np2,sports\np3,news\np4,news\np5,news\np6,sports\np6,music\n"
DEMOGRAPHICS = "p1,18-24,f\np2,25-34,f\np3,,m\np4,18-24,m\np5,25-34,f\np6,18-24,m\n"


def write(directory, name, text):
    path = directory / name
    path.write_text(text)
    return str(path)


@pytest.fixture
def databases(tmp_path, packages):
    """The version-2 package's ingestion, relevant users and noiseless overlap of the tiny datasets."""
    qj = packages(2)
    out = tmp_path / "db"
    out.mkdir()
    qj.ingest_audiences(output_dir=str(out), csv_path=write(tmp_path, "audiences.csv", AUDIENCES))
    qj.ingest_matching(output_dir=str(out), audiences_db_path=str(out / "audiences.db"),
                       matching_csv_path=write(tmp_path, "matching.csv", MATCHING))
    qj.ingest_segments(output_dir=str(out), csv_path=write(tmp_path, "segments.csv", SEGMENTS))
    qj.ingest_demographics(output_dir=str(out), csv_path=write(tmp_path, "demographics.csv", DEMOGRAPHICS))
    qj.compute_relevant_users(db_path=str(out / "relevant_users.db"), output_dir=str(out),
                              segments_path=str(out / "segments.db"))
    qj.overlap_basic(db_path=str(out / "overlap.db"), matching_path=str(out / "matching.db"),
                     audiences_path=str(out / "audiences.db"), output_dir=str(out), add_noise=False)
    return out


CONFIG_CASES = [
    # version, config document, expected (hide, exclusion) or error type
    (0, world.config(0, enableInsights=True), (False, False)),
    (1, world.config(1, hideAbsoluteValuesFromInsights=True), (True, False)),
    (2, world.config(2, hideAbsoluteValuesFromInsights=True), (True, False)),
    (3, world.config(3, enableExclusionTargeting=True), (False, True)),
    (1, world.config(0), KeyError),
    (3, world.config(2), KeyError),
]


@pytest.mark.parametrize("version, document, expected", CONFIG_CASES)
def test_settings_of_each_version(packages, tmp_path, monkeypatch, version, document, expected):
    qj = packages(version)
    monkeypatch.setenv("QJ_ENABLE_DEBUG_MODE", "unset")
    path = write(tmp_path, "lm_dcr_config.json", document)
    if isinstance(expected, type):
        with pytest.raises(expected):
            qj.load_config(path)
        return
    config = qj.load_config(path)
    assert (config.hide_absolute_values_from_insights, config.enable_exclusion_targeting) == expected
    assert config.model_evaluation is None and os.environ["QJ_ENABLE_DEBUG_MODE"] == "false"


def test_settings_errors_and_model_evaluation(packages, tmp_path, monkeypatch):
    qj = packages(3)
    monkeypatch.setenv("QJ_ENABLE_DEBUG_MODE", "unset")
    with pytest.raises(qj.MediaDcrError) as missing:
        qj.load_config(str(tmp_path / "absent.json"))
    assert missing.value.safe_str() == f"Cannot load config from path '{tmp_path / 'absent.json'}' as it does not exist"
    config = qj.load_config(write(tmp_path, "c.json", world.config(3, world.EVALUATION, enableDebugMode=True)))
    assert [e.name for e in config.model_evaluation.post_scope_merge] == ["ROC_CURVE", "JACCARD"]
    assert os.environ["QJ_ENABLE_DEBUG_MODE"] == "true"
    with pytest.raises(qj.MediaDcrError) as unsupported:
        qj.load_config(write(tmp_path, "d.json", world.config(3, {"preScopeMerge": ["AUC"], "postScopeMerge": []})))
    assert unsupported.value.safe_str() == "Unsupported evaluation type: AUC"
    assert qj.ModelEvaluationConfig().pre_scope_merge == []


def test_ingestion_and_overlap_by_hand(packages, databases):
    import sqlite3

    qj = packages(2)
    assert json.loads((databases / "report.json").read_text()) == {
        "audiences": {"num_ingested_rows": 6, "num_deduplicated_rows": 1}}
    overlap = sqlite3.connect(databases / "overlap.db")
    # p1 is reached through two ids and counts once; the hostile name is only data.
    assert sorted(overlap.execute("SELECT m.audience_type, COUNT(*) FROM matched JOIN audience_type_map m "
                                  "ON m.rowid = matched.audience_type GROUP BY 1")) == [("A", 3), (world.B, 1)]
    assert overlap.execute("SELECT * FROM overlap_statistics ORDER BY 1").fetchall() == [("A", 4, 3), (world.B, 2, 1)]
    assert json.loads((databases / "overlap.json").read_text())["overlap_statistics"][0] == {
        "audience_type": "A", "advertiser_size": 4, "overlap_size": 3}
    with pytest.raises(qj.MediaDcrError) as neither:
        qj.compute_relevant_users(db_path=str(databases / "r.db"), output_dir=str(databases))
    assert neither.value.safe_str() == ("Computing the population of publisher users requires either segments or "
                                        "embeddings information")


def test_noise_is_seeded_from_the_task_hash(packages, databases, monkeypatch):
    qj = packages(2)
    monkeypatch.setenv("RESULT_HASH_HASH", world.SEED_HEX)
    for run in range(2):
        qj.overlap_basic(db_path=str(databases / f"noisy{run}.db"), matching_path=str(databases / "matching.db"),
                         audiences_path=str(databases / "audiences.db"), output_dir=str(databases),
                         min_overlap_size_in_statistics=2)
        statistics = json.loads((databases / "overlap.json").read_text())["overlap_statistics"]
        a_size, a_overlap, b_size, b_overlap = world.noisy([4, 3, 2, 1])
        assert statistics == [
            {"audience_type": "A", "advertiser_size": a_size, "overlap_size": min(a_overlap * (a_overlap >= 2), a_size)},
            {"audience_type": world.B, "advertiser_size": b_size,
             "overlap_size": min(b_overlap * (b_overlap >= 2), b_size)}]


@pytest.mark.parametrize("hide", [False, True])
def test_insights_by_hand(packages, databases, hide):
    qj = packages(2)
    qj.compute_data_insights(
        db_path=str(databases / f"work{hide}.db"), segments_path=str(databases / "segments.db"),
        relevant_users_path=str(databases / "relevant_users.db"), overlap_path=str(databases / "overlap.db"),
        matching_path=str(databases / "matching.db"), audiences_path=str(databases / "audiences.db"),
        min_postmatch_postround_segment_size=1, min_overlap_size_in_statistics=2, output_dir=str(databases),
        add_noise=False, hide_absolute_values_from_insights=hide)
    document = json.loads((databases / "segments.json").read_text())
    assert ("total_publisher" in document) is not hide and document.get("total_publisher", 6) == 6
    a, b = document["audiences"]
    (interest,) = a["aggregations"]
    assert interest["aggregation"] == [{"column": "interest", "possible_values": ["N/A", "music", "news", "sports"]}]
    # "A" holds p1, p2 (sports) and p3 (news); of the 6 users, 3 follow sports (p6 too) and 3 news.
    rows = [["news", 0.667, 0.333, 0.5, 3, 1], ["sports", 1.333, 0.667, 0.5, 3, 2]]
    assert interest["rows"] == ([row[:4] for row in rows] if hide else rows)
    assert interest["columns"][-1] == ("share_in_addressable_audience" if hide else "count_users_overlap")
    # `B` has one matched user, below the minimum of 2: a record without rows.
    assert b["audience_type"] == world.B and b["aggregations"][0]["rows"] == []


def test_insights_with_demographics_and_reach_names(packages, tmp_path, databases):
    import sqlite3

    qj = packages(2)
    overlap = sqlite3.connect(databases / "overlap.db")
    overlap.execute("UPDATE audience_type_map SET audience_type = 'A@@10' WHERE audience_type = 'A'")
    overlap.commit()
    qj.compute_data_insights(
        db_path=str(databases / "w.db"), segments_path=str(databases / "segments.db"),
        relevant_users_path=str(databases / "relevant_users.db"), overlap_path=str(databases / "overlap.db"),
        matching_path=str(databases / "matching.db"), audiences_path=str(databases / "audiences.db"),
        min_postmatch_postround_segment_size=1, min_overlap_size_in_statistics=2, output_dir=str(databases),
        demographics_path=str(databases / "demographics.db"), add_noise=False)
    a = json.loads((databases / "segments.json").read_text())["audiences"][0]
    assert (a["audience_type"], a["reach"]) == ("A", 10.0)
    by_columns = {tuple(c["column"] for c in g["aggregation"]): g for g in a["aggregations"]}
    assert list(by_columns) == [("interest",), ("age",), ("gender",), ("interest", "age"), ("interest", "gender"),
                                ("age", "gender")]
    assert by_columns[("age",)]["aggregation"][0]["possible_values"] == ["18-24", "25-34", "N/A"]
    # Ages of A's users: p1 18-24, p2 25-34, p3 none; of everyone: 18-24 p1 p4 p6, 25-34 p2 p5, N/A p3.
    assert by_columns[("age",)]["rows"] == [["18-24", 0.667, 0.333, 0.5, 3, 1], ["25-34", 1.0, 0.333, 0.333, 2, 1],
                                            ["N/A", 2.0, 0.333, 0.167, 1, 1]]


def scored(tmp_path, version, results, lines=None):
    directory = tmp_path / "scored"
    directory.mkdir(exist_ok=True)
    document = {"scored_users": [{"model_name": "XGB", "results": results}] if version >= 3 else results}
    (directory / "scored_users.json").write_text(json.dumps(document))
    if lines is not None:
        (directory / "s.csv").write_text("".join(f"{user},{score},{flag}\n" for user, score, flag in lines))
    return str(directory)


def result(num_users, in_overlap, population, quality=None):
    return {"path": "s.csv", "audience_type": "A", "model_name": "XGB", "num_users": num_users,
            "publisher_population_size": population, "model_quality": quality,
            "num_audience_users_in_overlap": in_overlap}


def test_available_lookalike_reaches_keep_the_float_rounding(packages, tmp_path, databases):
    qj = packages(2)
    # 290 of 1000 addressable: round(0.29, 2) x 100 is 28.999..., so the largest reach is 28.
    qj.compute_available_audiences(output_dir=str(tmp_path), scored_users_dir=scored(tmp_path, 2, [result(390, 100, 1000)]),
                                   overlap_path=str(databases / "overlap.db"), enable_lookalike=True,
                                   enable_retargeting=True)
    entries = json.loads((tmp_path / "available_audiences.json").read_text())["available_audiences"]
    lookalike = [entry for entry in entries if entry["activation_type"] == "lookalike"]
    assert [entry["reach"] for entry in lookalike] == list(range(1, 29))
    assert lookalike[0] == {"audience_type": "A", "reach": 1, "activation_type": "lookalike", "size": 10}
    assert lookalike[-1]["size"] == 280
    assert entries[len(lookalike):] == [
        {"audience_type": "A", "reach": None, "activation_type": "retarget", "size": 3},
        {"audience_type": world.B, "reach": None, "activation_type": "retarget", "size": 1}]


def test_available_audiences_of_version_3(packages, tmp_path, databases):
    qj = packages(3)
    curve = {"fpr": [0.0, 0.5, 1.0], "tpr": [0.0, 1.0, 1.0], "reach": [0.0, 0.5, 1.0], "auc": 0.75,
             "test_set_size": 4}
    quality = {"pre_merge": {}, "post_merge": {"roc_curve": {"data": curve}}}
    qj.compute_available_audiences(output_dir=str(tmp_path), scored_users_dir=scored(
        tmp_path, 3, [result(350, 100, 1000, quality)]), overlap_path=str(databases / "overlap.db"),
        matching_path=str(databases / "matching.db"), enable_lookalike=True, enable_exclusion_targeting=True)
    available = json.loads((tmp_path / "available_audiences.json").read_text())["available_audiences"]
    # Five distinct matching ids in the publisher's table; "A" overlaps 3 users, `B` 1.
    assert available["retarget"] == []
    assert available["exclusion_targeting"] == [{"audience_type": "A", "size": 2}, {"audience_type": world.B, "size": 4}]
    (lookalike,) = available["lookalike"]
    assert (lookalike["addressable_audience_size"], lookalike["seed_audience_size"]) == (1000, 100)
    assert lookalike["quality"] == {"roc_curve": curve}
    reaches = lookalike["filtered_audiences"]
    assert [entry["reach"] for entry in reaches] == list(range(1, 26))
    # At reach 25 %: tpr 0.5, fpr 0.25; distance 0.559 against the best 0.5: (1 - 0.559) / 0.5.
    assert reaches[24] == {"audience_type": "A", "reach": 25, "size": 250,
                           "quality": {"roc_curve": {"tpr": 0.5, "fpr": 0.25, "score": 0.88}}}
    # Without a post-merge ROC curve every quality is null.
    qj.compute_available_audiences(output_dir=str(tmp_path), scored_users_dir=scored(tmp_path, 3, [result(350, 100, 1000)]),
                                   enable_lookalike=True)
    (lookalike,) = json.loads((tmp_path / "available_audiences.json").read_text())["available_audiences"]["lookalike"]
    assert lookalike["quality"] is None
    assert {entry["quality"]["roc_curve"] for entry in lookalike["filtered_audiences"]} == {None}


def test_available_audiences_errors(packages, tmp_path):
    qj = packages(3)
    with pytest.raises(qj.MediaDcrError) as nothing:
        qj.compute_available_audiences(output_dir=str(tmp_path))
    assert nothing.value.safe_str() == "This data room was not configured to support any activation scheme"
    directory = scored(tmp_path, 3, [])
    (tmp_path / "scored" / "scored_users.json").write_text(json.dumps(
        {"scored_users": [{"model_name": "XGB", "results": []}, {"model_name": "KNN", "results": []}]}))
    with pytest.raises(qj.MediaDcrError) as groups:
        qj.compute_available_audiences(output_dir=str(tmp_path), scored_users_dir=directory, enable_lookalike=True)
    assert groups.value.safe_str() == "Unable to proceed with scored users originating from multiple model types"
    for kwargs, message in (({"enable_retargeting": True}, "No overlap statistics available as input"),
                            ({"enable_lookalike": True}, "No input directory with scored users specified")):
        with pytest.raises(qj.MediaDcrError) as error:
            qj.compute_available_audiences(output_dir=str(tmp_path), **kwargs)
        assert error.value.safe_str() == message


LINES = [(f"q{i}", 1 - i / 100, 1 if i % 3 == 0 else 0) for i in range(12)]


@pytest.mark.parametrize("version", [0, 2, 3])
def test_lookalike_lists(packages, tmp_path, version):
    qj = packages(version)
    # 12 scored users, 4 of them seed users: 8 addressable of 40, ratio 0.2; reach 10 % -> 4 users.
    directory = scored(tmp_path, version, [result(12, 4, 40)], LINES)
    entries = [{"audience_type": "A", "activation_type": "lookalike", "reach": 10, "exclude_seed_audience": False},
               {"audience_type": "A", "activation_type": "retarget"},
               {"audience_type": "A", "activation_type": "lookalike", "reach": 10.0, "exclude_seed_audience": True},
               {"audience_type": "A", "activation_type": "lookalike", "reach": 20, "exclude_seed_audience": True},
               {"audience_type": "A", "activation_type": "lookalike", "reach": 100, "exclude_seed_audience": False}]
    leaf = write(tmp_path, "activated.json", json.dumps({"activated_audiences": entries}))
    out = tmp_path / "out"
    out.mkdir()
    qj.create_activated_audiences(output_dir=str(out), scored_users_dir=directory, activated_audiences_path=leaf)
    index = json.loads((out / "activated_audience_users.json").read_text())["activated_audiences"]
    # The second lookalike entry repeats (A, 10) and is skipped; file indices count it.
    assert [(e["reach"], e["num_users"], e["users_file"]) for e in index] == [(10, 4, "users_0.csv"),
                                                                             (20, 8, "users_2.csv"),
                                                                             (100, 8, "users_3.csv")]
    assert (out / "users_0.csv").read_text().split() == ["q0", "q1", "q2", "q3"]
    assert (out / "users_2.csv").read_text().split() == ["q1", "q2", "q4", "q5", "q7", "q8", "q10", "q11"]


@pytest.mark.parametrize("version, entry, error", [
    (2, {"reach": 10}, KeyError),  # no "exclude_seed_audience"
    (3, {"reach": 101, "exclude_seed_audience": False}, ValueError),
    (2, {"audience_type": "Z", "reach": 1, "exclude_seed_audience": False},
     "No set of scored users exists for requested audience type 'Z'"),
])
def test_lookalike_list_errors(packages, tmp_path, version, entry, error):
    qj = packages(version)
    directory = scored(tmp_path, version, [result(12, 4, 40)], LINES)
    leaf = write(tmp_path, "a.json", json.dumps({"activated_audiences": [
        {"audience_type": "A", "activation_type": "lookalike", **entry}]}))
    expected = qj.MediaDcrError if isinstance(error, str) else error
    with pytest.raises(expected) as raised:
        qj.create_activated_audiences(output_dir=str(tmp_path), scored_users_dir=directory, activated_audiences_path=leaf)
    if isinstance(error, str):
        assert raised.value.safe_str() == error


def test_lookalike_lists_without_leaf_and_inconsistent_counts(packages, tmp_path):
    qj = packages(2)
    directory = scored(tmp_path, 2, [result(3, 4, 40)], LINES)
    for leaf in (str(tmp_path / "absent.json"), write(tmp_path, "empty.json", "")):
        qj.create_activated_audiences(output_dir=str(tmp_path), scored_users_dir=directory, activated_audiences_path=leaf)
        assert not (tmp_path / "activated_audience_users.json").exists()
    leaf = write(tmp_path, "a.json", json.dumps({"activated_audiences": [
        {"audience_type": "A", "activation_type": "lookalike", "reach": 5, "exclude_seed_audience": False}]}))
    with pytest.raises(qj.MediaDcrError) as error:
        qj.create_activated_audiences(output_dir=str(tmp_path), scored_users_dir=directory, activated_audiences_path=leaf)
    assert error.value.safe_str() == ("Number of audience users in overlap (4) is greater than the number of users "
                                      "in the file (3)")


ACTIVATED = {"advertiser_manifest_hash": None, "activated_audiences": [
    {"audience_type": "A", "activation_type": "retarget", "is_published": True},
    {"audience_type": world.B, "activation_type": "retarget"},
    {"audience_type": "A", "activation_type": "lookalike", "reach": 10, "is_published": True},
    {"audience_type": "A", "activation_type": "exclusion_targeting", "is_published": True},
    {"audience_type": "gone", "activation_type": "retarget", "is_published": True},
]}

# version, requested (type, activation, reach), require published, users or error message
USER_LIST_CASES = [
    (2, ("A", "retarget", None), True, ["p1", "p2", "p3"]),
    (2, (world.B, "retarget", None), True, f"The requested audience '{world.B}' is not available"),
    (2, (world.B, "retarget", None), False, ["p4"]),
    (2, ("A", "lookalike", 10.0), True, ["q0", "q1"]),
    (2, ("A", "lookalike", 20), True, "The requested audience 'A' is not available"),
    (2, ("gone", "retarget", None), True, "Audience type 'gone' does not exist"),
    (2, ("A", "other", None), True, "Unknown activation type: 'other'"),
    (3, ("A", "exclusion_targeting", None), True, ["p4"]),
    (3, (world.B, "exclusion_targeting", None), True, f"The requested audience '{world.B}' is not available"),
]


@pytest.mark.parametrize("version, requested, require_published, expected", USER_LIST_CASES)
def test_user_lists(packages, tmp_path, databases, version, requested, require_published, expected):
    qj = packages(version)
    entries = [e for e in ACTIVATED["activated_audiences"] if version >= 3 or e["activation_type"] != "exclusion_targeting"]
    leaf = write(tmp_path, "activated.json", json.dumps({"activated_audiences": entries}))
    lists = tmp_path / "lists"
    lists.mkdir()
    (lists / "users_0.csv").write_text("q0\nq1\n")
    write(lists, "activated_audience_users.json", json.dumps({"activated_audiences": [
        {"audience_type": "A", "reach": 10, "num_users": 2, "users_file": "users_0.csv"}]}))
    out = tmp_path / "out"
    out.mkdir()
    audience_type, activation_type, reach = requested
    call = dict(requested_audience=qj.RequestedAudience(audience_type=audience_type, reach=reach,
                                                        activation_type=activation_type),
                activated_audiences_path=leaf, lookalike_audiences_dir=str(lists),
                lookalike_audiences_config_path=str(lists / "activated_audience_users.json"),
                overlap_db_path=str(databases / "overlap.db"), output_csv_path=str(out / "audience_users.csv"),
                output_dir=str(out), require_is_published=require_published)
    if version >= 3:
        call["matching_db_path"] = str(databases / "matching.db")
    if isinstance(expected, str):
        with pytest.raises(qj.MediaDcrError) as error:
            qj.get_activated_audience(**call)
        assert error.value.safe_str() == expected
    else:
        qj.get_activated_audience(**call)
        assert (out / "audience_users.csv").read_text().split() == expected
    if version >= 3 and activation_type == "exclusion_targeting" and not isinstance(expected, str):
        import sqlite3

        working = sqlite3.connect(out / "exclusion_targeting.db")
        assert working.execute("SELECT name FROM sqlite_master").fetchall() == []


def test_user_list_errors_of_the_activated_file(packages, tmp_path, databases):
    qj = packages(3)
    requested = qj.RequestedAudience(audience_type="A", reach=None, activation_type="exclusion_targeting")
    base = dict(requested_audience=requested, lookalike_audiences_dir=str(tmp_path),
                lookalike_audiences_config_path=str(tmp_path / "absent.json"),
                overlap_db_path=str(databases / "overlap.db"), output_csv_path=str(tmp_path / "u.csv"),
                output_dir=str(tmp_path))
    with pytest.raises(FileNotFoundError):
        qj.get_activated_audience(activated_audiences_path=str(tmp_path / "absent.json"), **base)
    leaf = write(tmp_path, "a.json", json.dumps(ACTIVATED))
    with pytest.raises(qj.MediaDcrError) as matching:
        qj.get_activated_audience(activated_audiences_path=leaf, matching_db_path=str(tmp_path / "none.db"), **base)
    assert matching.value.safe_str() == f"No file '{tmp_path / 'none.db'}' containing the publisher users"
    unknown = write(tmp_path, "b.json", json.dumps({"activated_audiences": [
        {"audience_type": "A", "activation_type": "broadcast", "is_published": True}]}))
    with pytest.raises(qj.MediaDcrError) as kind:
        qj.get_activated_audience(activated_audiences_path=unknown, **base)
    assert kind.value.safe_str() == "Unknown activation type: 'broadcast'"
    lookalike = qj.RequestedAudience(audience_type="A", reach=10, activation_type="lookalike")
    with pytest.raises(FileNotFoundError):  # no list was ever created
        qj.get_activated_audience(activated_audiences_path=leaf, **{**base, "requested_audience": lookalike})
    # Version 2 knows no exclusion targeting.
    qj = packages(2)
    with pytest.raises(qj.MediaDcrError) as old:
        qj.get_activated_audience(activated_audiences_path=leaf, **base)
    assert old.value.safe_str() == "Unknown activation type: 'exclusion_targeting'"


def test_model_quality_reports(packages, tmp_path):
    quality = {"pre_merge": {}, "post_merge": {"roc_curve": {"data": {"auc": 0.5}}}}
    qj = packages(2)
    qj.retrieve_model_quality_report(output_dir=str(tmp_path), scored_users_dir=scored(tmp_path, 2, [result(1, 0, 2, quality)]))
    assert json.loads((tmp_path / "model_quality.json").read_text()) == {
        "reports": [{"audience_type": "A", "model_quality": quality}]}
    with pytest.raises(qj.MediaDcrError) as missing:
        qj.retrieve_model_quality_report(output_dir=str(tmp_path), scored_users_dir=scored(tmp_path, 2, [result(1, 0, 2)]))
    assert missing.value.safe_str() == "No model performance report found in result of score_users"
    qj = packages(3)
    qj.retrieve_model_quality_report(output_dir=str(tmp_path), scored_users_dir=scored(tmp_path, 3, [result(1, 0, 2)]))
    assert json.loads((tmp_path / "model_quality.json").read_text()) == {"reports_by_model": [
        {"model_name": "XGB", "reports_by_audience": [{"audience_type": "A", "model_quality": None}]}]}


def test_scoring_needs_a_holdout_and_known_model_types(packages, tmp_path):
    qj = packages(3)
    training = tmp_path / "training"
    training.mkdir()
    (training / "training_data_scope_0.csv").write_text("".join(f"p{i},1,{i % 2},1\n" for i in range(9)))
    (training / "scopes.json").write_text(json.dumps({
        "total_num_users_across_scopes": 9, "audience_type_columns": [
            {"full_name": "A", "one_hot_column": "at_1", "number": 1}],
        "scopes": {"NO_SCOPE": {"file": "training_data_scope_0.csv", "columns": ["user_id", "matchable", "at_1", "s_0"],
                                "audience_type_columns": {"A": "at_1"}}}}))
    for kwargs, message in (({}, "Not enough users in seed audience to create holdout test set"),
                            ({"model_types": ["SVM"]}, "Unknown model type: SVM")):
        with pytest.raises(qj.MediaDcrError) as error:
            qj.score_users(output_dir=str(tmp_path), training_data_dir_path=str(training), **kwargs)
        assert error.value.safe_str() == message
    # Version 2 holds nobody out: too few users only train no model.
    packages(2).score_users(output_dir=str(tmp_path), training_data_dir_path=str(training))
    assert json.loads((tmp_path / "scored_users.json").read_text()) == {"scored_users": []}
