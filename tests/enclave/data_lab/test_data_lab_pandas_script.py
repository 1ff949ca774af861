"""The pandas statistics scripts of data labs of versions 0 to 2, run as the statistics container
runs them (python3, the configuration and result paths from PDS_CONFIG_PATH and PDS_RESULT_PATH),
on validated datasets laid out as the validation nodes leave them: a directory per dataset
holding "dataset.csv" without a header row. Without the utility package's reader the scripts
read the file inside each directory; with it, what the reader gives."""

import json
import os
import subprocess
import sys

import pytest

from old_world import SEGMENTS_CONSIDERED
from dl_world import SCRIPTS
from support import resources

ROWS = {
    "dataset_users": ["u1,m1", "u1,m1b", "u2,m2", "u3,m3", "u4,m4"],
    "dataset_segments": ["u1,s0", "u1,s1", "u2,s0", *[f"u5,s{index}" for index in range(2, 10)], "u6,s0"],
    "dataset_demographics": ["u1,18-24,f", "u2,,m", "u3,18-24,", "u5,,", "u7,25-34,f"],
    "dataset_embeddings": [f"{user},{scope},0.1,0.2,0.3" for user, scope in (("u1", "a"), ("u1", "b"), ("u2", "a"),
                                                                              ("u8", "a"))],
}


# A reader of the utility package: the validated file of a directory, its columns named by dataset.
READER = '''
import os
import pandas as pd

NAMES = {"dataset_users": ["user_id", "matching_id"], "dataset_segments": ["user_id", "segment"],
         "dataset_demographics": ["user_id", "age", "gender"]}


def read_tabular_data(path):
    with open(os.path.join(os.path.dirname(__file__), "calls"), "a") as calls:
        calls.write(os.path.basename(path) + "\\n")
    frame = pd.read_csv(os.path.join(path, "dataset.csv"), header=None, dtype=str)
    frame.columns = NAMES.get(os.path.basename(path)) or (
        ["user_id", "scope"] + [f"e{index}" for index in range(len(frame.columns) - 2)])
    return frame
'''


def run_script(tmp_path, version, members, config=None, reader=False):
    for member in members:
        directory = tmp_path / "input" / member
        directory.mkdir(parents=True, exist_ok=True)
        (directory / "dataset.csv").write_text("\n".join(ROWS[member]) + "\n")
    document = {member: {"path": str(tmp_path / "input" / member)} for member in members}
    config_path = tmp_path / "datalab_config.json"
    if config is not False:
        config_path.write_text(json.dumps(document if config is None else config, separators=(",", ":")))
    result_path = tmp_path / "output" / "statistics.json"
    result_path.parent.mkdir(exist_ok=True)
    env = {**os.environ, "PDS_CONFIG_PATH": str(config_path), "PDS_RESULT_PATH": str(result_path)}
    env.pop("PYTHONPATH", None)
    if reader:
        (tmp_path / "site" / "kelvarion_util").mkdir(parents=True)
        (tmp_path / "site" / "kelvarion_util" / "__init__.py").write_text(READER)
        env["PYTHONPATH"] = str(tmp_path / "site")
    run = subprocess.run([sys.executable, str(resources.source(SCRIPTS / f"v{version}" / "publisher_data_statistics.py"))],
                         env=env, capture_output=True, text=True, cwd=tmp_path, timeout=120)
    return run, result_path


NO_DISTRIBUTIONS = dict.fromkeys(SEGMENTS_CONSIDERED)
WITH_GAPS = {"segments_per_user_distributions": {"1": [0.5, 0.5], "2": [0.25, 0.5], "8": [0.25, 0.0],
                                                 "0": [0.0, 0.0], **{str(key): [0.0, 0.0] for key in range(3, 8)}}}
SEGMENTS_AND_DEMOGRAPHICS = ("dataset_users", "dataset_segments", "dataset_demographics")
# Case -> (versions, datasets, errors, original and filtered counts (in order), distributions).
CASES = {
    "segments and demographics, version 2": (
        (2,), SEGMENTS_AND_DEMOGRAPHICS, [],
        {"matching": 4, "segments": 4, "demographics": 5, "all": 7},
        {"matching": 2, "segments": 4, "demographics": 3, "all": 4}, {**SEGMENTS_CONSIDERED, **WITH_GAPS}),
    "segments and demographics, versions 0 and 1": (
        (0, 1), SEGMENTS_AND_DEMOGRAPHICS, [],
        {"segments": 4, "matching": 4, "demographics": 5, "all": 7},
        {"segments": 4, "matching": 2, "demographics": 3, "all": 4}, {**SEGMENTS_CONSIDERED, **WITH_GAPS}),
    "matching only": (
        (2,), ("dataset_users",), [], {"matching": 4, "all": 4}, {"matching": 4, "all": 4}, NO_DISTRIBUTIONS),
    "three embeddings": (
        (2,), ("dataset_users", "dataset_embeddings"),
        ["ERROR: At least 10 distinct embeddings are required, found 3."],
        {"matching": 4, "embeddings": 3, "all": 5}, {"matching": 2, "embeddings": 3, "all": 3}, NO_DISTRIBUTIONS),
    "checks on the considered users only": (
        (0, 2), ("dataset_users", "dataset_segments", "dataset_embeddings"),
        ["ERROR: At least 10 distinct segments are required, found 2.",
         "ERROR: At least 10 distinct embeddings are required, found 3."],
        None, None, NO_DISTRIBUTIONS),
}


@pytest.mark.parametrize("reader", [False, True], ids=["csv", "reader"])
@pytest.mark.parametrize("case", CASES)
def test_statistics(tmp_path, case, reader):
    versions, members, errors, original, filtered, distributions = CASES[case]
    for version in versions:
        run, result_path = run_script(tmp_path / f"v{version}", version, members, reader=reader)
        assert run.returncode == 0, run.stderr
        if reader:
            calls = (tmp_path / f"v{version}" / "site" / "kelvarion_util" / "calls").read_text().split()
            assert sorted(calls) == sorted(members)
        text = result_path.read_text()
        result = json.loads(text)
        assert text == json.dumps(result)  # the JSON writer's defaults
        assert list(result) == ["errors", "original_number_of_unique_users", "filtered_number_of_unique_users",
                                *distributions]
        assert result["errors"] == errors
        if original is not None:
            assert [list(result[key].items()) for key in list(result)[1:3]] == [list(original.items()),
                                                                                 list(filtered.items())]
        for key, value in distributions.items():
            assert result[key] == value, key
            if value:
                assert list(result[key]) == list(value), key


# Case -> (version, configuration: None for the datasets' own, False for none, the text of the error).
FAILURES = {
    "no configuration": (2, False, "FileNotFoundError: No data lab config provided"),
    "version 0 without segments": (0, {"dataset_users": {"path": "/x"}}, "KeyError: 'dataset_segments'"),
    "a dataset that is not there": (2, {"dataset_users": {"path": "/nowhere/dataset_users"}}, "FileNotFoundError"),
}


@pytest.mark.parametrize("case", FAILURES)
def test_failures_leave_no_result(tmp_path, case):
    version, config, error = FAILURES[case]
    run, result_path = run_script(tmp_path, version, ("dataset_users",), config=config)
    assert run.returncode != 0 and error in run.stderr
    assert not result_path.exists()


def test_versions_share_one_script():
    texts = {version: resources.read_bytes(SCRIPTS / f"v{version}" / "publisher_data_statistics.py").decode()
             for version in (0, 1, 2)}
    for version, text in texts.items():
        assert text == texts[2].replace("VERSION = 2\n", f"VERSION = {version}\n")
