"""Reading "datalab_config.json" (`data_lab.Config.load`) in both package builds: the compiler's
form with absent datasets null or left out, and files that cannot be used, refused with a safe
error naming the problem."""

import pytest

from dl_world import write_config

BUILDS = ("v15", "v13")
USERS = {"path": "/input/matching/dataset.parquet"}
ALL = {"dataset_users": USERS, "dataset_segments": {"path": "/input/segments/dataset.parquet"},
       "dataset_demographics": {"path": "/input/demographics/dataset.parquet"},
       "dataset_embeddings": {"path": "/input/embeddings/dataset.parquet"}}

GOOD = {
    "all four datasets": (ALL, {"users": "/input/matching/dataset.parquet",
                                "segments": "/input/segments/dataset.parquet",
                                "demographics": "/input/demographics/dataset.parquet",
                                "embeddings": "/input/embeddings/dataset.parquet"}),
    "others null, as the compiler writes them": (
        {"dataset_users": USERS, "dataset_segments": None, "dataset_demographics": None, "dataset_embeddings": None},
        {"users": "/input/matching/dataset.parquet"}),
    "others left out": ({"dataset_users": USERS}, {"users": "/input/matching/dataset.parquet"}),
    "one other, an unknown member skipped": (
        {"dataset_users": USERS, "dataset_embeddings": {"path": "/e.parquet"}, "extra": [1]},
        {"users": "/input/matching/dataset.parquet", "embeddings": "/e.parquet"}),
    "members in another order, escapes in a path": (
        '{"dataset_segments":{"path":"/a \\"b\\"\\\\c"},"dataset_users":{"path":"/u"}}',
        {"users": "/u", "segments": '/a "b"\\c'}),
}


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("case", GOOD)
def test_good_configuration(builds, tmp_path, build, case):
    document, datasets = GOOD[case]
    config = builds[build].data_lab.Config.load(str(write_config(tmp_path / "datalab_config.json", document)))
    assert config.datasets() == datasets


# Case -> (file content, None for no file; the problem after "The data lab configuration '<path>' ").
BAD = {
    "no file": (None, "does not exist"),
    "not JSON": ("{", "is not valid JSON: Expecting property name enclosed in double quotes"),
    "not UTF-8": (b'{"dataset_users": {"path": "\xff"}}', "is not valid JSON: it is not UTF-8 text"),
    "not an object": ("[]", "is invalid: the document: Input should be a valid dictionary"),
    "no users": ({"dataset_segments": None}, "is invalid: dataset_users: Field required"),
    "users null": ({"dataset_users": None}, "is invalid: dataset_users: Input should be a valid dictionary"),
    "users without a path": ({"dataset_users": {}}, "is invalid: dataset_users.path: Field required"),
    "a path that is no text": ({"dataset_users": {"path": 3}},
                               "is invalid: dataset_users.path: Input should be a valid string"),
    "another dataset that is no object": (
        {"dataset_users": USERS, "dataset_segments": "/s.parquet"},
        "is invalid: dataset_segments: Input should be a valid dictionary"),
    "two problems": ({"dataset_embeddings": {"path": None}},
                     "is invalid: dataset_users: Field required; dataset_embeddings.path: Input should be a valid string"),
}


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("case", BAD)
def test_bad_configuration_is_a_safe_error(builds, tmp_path, build, case):
    content, problem = BAD[case]
    path = tmp_path / "datalab_config.json"
    if isinstance(content, bytes):
        path.write_bytes(content)
    elif content is not None:
        write_config(path, content)
    package = builds[build]
    with pytest.raises(package.error.MediaDcrError) as raised:
        package.data_lab.Config.load(str(path))
    assert raised.value.safe_str().startswith(f"The data lab configuration '{path}' {problem}")
    # The safe text never repeats what the file holds.
    assert "/s.parquet" not in raised.value.safe_str()
