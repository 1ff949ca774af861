"""The statistics packages of data labs of versions 3 to 12 on small datasets counted by hand:
the configuration they read, the users they count (distinct users, in each build's key order),
the distributions over the considered users and the errors that stop the distributions."""

import json

import pytest

from old_world import (DATASETS, EMBEDDINGS_CONSIDERED, SEGMENTS_CONSIDERED, embeddings, import_build,
                       write_datasets)

NO_DISTRIBUTIONS = dict.fromkeys(SEGMENTS_CONSIDERED)
# Band -> the package build of the labs of versions 3-4, 5, 6-10 and 11-12.
BANDS = ("v3", "v5", "v6", "v11")


@pytest.fixture(scope="module")
def builds(tmp_path_factory):
    return {band: import_build(band, tmp_path_factory.mktemp(f"package_{band}")) for band in BANDS}


def run(builds, band, spark, tmp_path, tables):
    package = builds[band]
    path = tmp_path / "datalab_config.json"
    path.write_text(json.dumps(write_datasets(tmp_path / "input", tables), separators=(",", ":")))
    config = package.data_lab.Config.load(str(path))
    result = package.data_lab.compute_statistics(str(tmp_path / "output"), spark, config)
    assert (tmp_path / "output" / "timer_report.csv").exists()
    return result


def pick(*kinds):
    return {kind: DATASETS[kind] for kind in ("matching", *kinds)}


# Case -> (datasets, counts of the builds of versions 3 to 10 in their key order, distributions).
CASES = {
    "matching only": (
        pick(), {"matching": 4, "all": 4}, {"matching": 4, "all": 4}, NO_DISTRIBUTIONS),
    "segments and demographics": (
        pick("segments", "demographics"),
        {"demographics": 5, "matching": 4, "segments": 4, "all": 7},
        {"demographics": 3, "matching": 2, "segments": 4, "all": 4}, SEGMENTS_CONSIDERED),
    "all four": (
        pick("segments", "demographics", "embeddings"),
        {"embeddings": 3, "demographics": 5, "matching": 4, "segments": 4, "all": 8},
        {"embeddings": 3, "demographics": 2, "matching": 2, "segments": 2, "all": 3}, EMBEDDINGS_CONSIDERED),
}
# The builds of versions 11 and 12 key their counts in another order.
ORDER_SINCE_V11 = (("matching", "segments", "embeddings", "demographics", "all"),
                   ("matching", "segments", "demographics", "embeddings", "all"))


@pytest.mark.parametrize("band", BANDS)
@pytest.mark.parametrize("case", CASES)
def test_statistics_of_the_datasets(builds, spark, tmp_path, band, case):
    tables, original, filtered, distributions = CASES[case]
    result = run(builds, band, spark, tmp_path, tables)
    assert list(result) == ["errors", "original_number_of_unique_users", "filtered_number_of_unique_users",
                            *distributions]
    assert result["errors"] == []
    assert {key: result[key] for key in distributions} == distributions
    counts = result["original_number_of_unique_users"], result["filtered_number_of_unique_users"]
    assert counts == (original, filtered)
    if band == "v11":
        orders = [[key for key in order if key in original] for order in ORDER_SINCE_V11]
    else:
        orders = [list(original), list(filtered)]
    assert [list(count) for count in counts] == orders


def _segments(count):
    return {"user_id": [f"u{index}" for index in range(count)], "segment": [f"s{index}" for index in range(count)]}


def _table(columns):
    import pyarrow as pa

    return pa.table({name: pa.array(values, pa.string()) for name, values in columns.items()})


TOO_MANY_DEMOGRAPHICS = {"user_id": [f"u{index}" for index in range(21)], "age": [str(age) for age in range(21)],
                         "gender": [f"g{index % 6}" for index in range(21)]}
# 20 ages and 5 genders besides missing ones (null or empty), which are no values of their own.
MISSING_DEMOGRAPHICS = {"user_id": [f"u{index}" for index in range(22)],
                        "age": [str(age) for age in range(20)] + ["", None],
                        "gender": [f"g{index % 5}" for index in range(20)] + [None, ""]}
# Case -> (datasets, the errors of every build, the errors that only the builds of 11 and 12 add first).
ERRORS = {
    "nine segments": (
        {"segments": _table(_segments(9))},
        ["ERROR: At least 10 distinct segments are required, found 9."], []),
    "2001 segments": (
        {"segments": _table(_segments(2001))},
        ["ERROR: At most 2000 distinct segments are supported, found 2001."], []),
    "21 ages and 6 genders": (
        {"demographics": _table(TOO_MANY_DEMOGRAPHICS)},
        ["ERROR: At most 20 distinct age values are supported, found 21.",
         "ERROR: At most 5 distinct gender values are supported, found 6."], []),
    "20 ages, 5 genders and missing values": (
        {"demographics": _table(MISSING_DEMOGRAPHICS)}, [], []),
    "three embeddings": (
        {"embeddings": embeddings(["u1"], ["a"], width=3)},
        ["ERROR: At least 10 distinct embeddings are required, found 3."], []),
    "201 embeddings": (
        {"embeddings": embeddings(["u1"], ["a"], width=201)},
        ["ERROR: At most 200 distinct embeddings are supported, found 201."], []),
    "no embeddings rows": (
        {"embeddings": embeddings([], [])},
        [], ["ERROR: There were no users in the dataset Embeddings."]),
    "no matching rows": (
        {"matching": DATASETS["matching"].slice(0, 0)},
        [], ["ERROR: There were no users in the dataset Matching."]),
}


@pytest.mark.parametrize("band", ("v6", "v11"))
@pytest.mark.parametrize("case", ERRORS)
def test_errors_stop_the_distributions(builds, spark, tmp_path, band, case):
    tables, errors, newer = ERRORS[case]
    result = run(builds, band, spark, tmp_path, {"matching": DATASETS["matching"], **tables})
    assert result["errors"] == (newer + errors if band == "v11" else errors)
    if result["errors"]:
        assert {key: result[key] for key in NO_DISTRIBUTIONS} == NO_DISTRIBUTIONS


# Case -> (configuration file text, the error's text).
CONFIGS = {
    "not JSON": ("{", "The data lab configuration '{}' cannot be read"),
    "no matching dataset": ('{"dataset_segments":null}', "The data lab configuration '{}' lacks dataset_users"),
    "unknown member": ('{"dataset_users":{"path":"/x"},"extra":1}',
                       "The data lab configuration '{}' has unknown members: extra"),
    "entry without a path": ('{"dataset_users":{"file":"/x"}}',
                             "The data lab configuration '{}' has no path of the form {{\"path\": text}} in "
                             "dataset_users"),
}


@pytest.mark.parametrize("band", ("v6", "v11"))
def test_configuration(builds, tmp_path, band):
    data_lab = builds[band].data_lab
    path = tmp_path / "datalab_config.json"
    path.write_text('{"dataset_users":{"path":"/u"},"dataset_segments":null,"dataset_demographics":null,'
                    '"dataset_embeddings":{"path":"/e"}}')
    config = data_lab.Config.load(str(path))
    assert (config.dataset_users.path, config.dataset_segments, config.dataset_embeddings.path) == ("/u", None, "/e")
    for case, (text, message) in CONFIGS.items():
        path.write_text(text)
        with pytest.raises(Exception) as raised:
            data_lab.Config.load(str(path))
        assert getattr(raised.value, "safe_message", None) == message.format(path), case


def test_dataset_with_other_columns_stops_the_run(builds, spark, tmp_path):
    tables = {"matching": DATASETS["matching"], "segments": _table({"user_id": ["u1"], "category": ["s"]})}
    with pytest.raises(Exception) as raised:
        run(builds, "v6", spark, tmp_path, tables)
    assert raised.value.safe_message == "The segments dataset has the columns user_id, category, expected user_id, segment"
