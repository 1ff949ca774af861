"""Fixtures of the audience-builder enclave tests: rooms of `ab_world` whose data preparation has
run once per session, and the package imported in this process with a shared Spark session."""

import subprocess

import pytest

import ab_world as world
from ab_enclave import AbRoom, import_package, room_config

FEATURES = ("ENABLE_INSIGHTS", "ENABLE_LOOKALIKE_AUDIENCES", "ENABLE_REMARKETING", "ENABLE_RULE_BASED_AUDIENCES")
PREPARATION = ("compute_relevant_users", "compute_overlap", "ingest_embeddings")


def _namespaces_work() -> bool:
    try:
        return subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"],
                              capture_output=True, timeout=30).returncode == 0
    except (OSError, subprocess.SubprocessError):
        return False


@pytest.fixture(scope="session")
def namespaces():
    if not _namespaces_work():
        pytest.skip("needs user and mount namespaces (unshare)")


def make_room(base, version, features=FEATURES, model_evaluation=None, demographics=True) -> AbRoom:
    room = AbRoom(base, version, room_config(features, model_evaluation))
    room.validated("matching", world.matching())
    room.validated("segments", world.segments())
    room.validated("audiences", world.audiences())
    if demographics:
        room.validated("demographics", world.demographics())
    for node in PREPARATION:
        room.run_ok(node)
    return room


@pytest.fixture(scope="session")
def room7(tmp_path_factory, namespaces):
    """A version 7 room with every audience feature and a post-merge ROC evaluation, its data
    prepared."""
    return make_room(tmp_path_factory.mktemp("ab_v7"), 7,
                     model_evaluation={"preScopeMerge": ["ROC_CURVE"], "postScopeMerge": ["ROC_CURVE", "JACCARD"]})


@pytest.fixture(scope="module")
def qj(tmp_path_factory):
    """The version 7 package imported in this process (with the utility package's stand-in)."""
    return import_package(tmp_path_factory.mktemp("ab_package"), 7)


@pytest.fixture(scope="module")
def spark():
    """One small local Spark session for the in-process tests of a module (the package's entry
    points stop the session they open, which may be this one: a module always starts with a
    running session)."""
    from pyspark.sql import SparkSession

    session = (SparkSession.builder.master("local[2]").appName("ab-tests")
               .config("spark.ui.enabled", "false").config("spark.sql.shuffle.partitions", "2")
               .config("spark.driver.bindAddress", "127.0.0.1").config("spark.driver.host", "127.0.0.1")
               .getOrCreate())
    yield session
    session.stop()
