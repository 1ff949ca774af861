"""pytest fixtures of the validation pipeline tests; test modules import the ones they use."""

import pytest

from .enclave import Enclave


@pytest.fixture
def enclave(tmp_path):
    """A fresh enclave of the validation pipeline tests; in the modules that import it, it takes
    the place of the directory's fixture of the same name."""
    return Enclave(tmp_path)


@pytest.fixture(scope="module")
def spark():
    """One local-mode Spark session for the in-process tests of a module."""
    from pyspark.sql import SparkSession

    session = (
        SparkSession.builder.master("local[2]")
        .appName("pipeline-tests")
        .config("spark.ui.enabled", "false")
        .config("spark.driver.bindAddress", "127.0.0.1")
        .config("spark.driver.host", "127.0.0.1")
        .config("spark.sql.shuffle.partitions", "2")
        .getOrCreate()
    )
    yield session
    session.stop()
