"""Stand-in for `kelvarion_util.spark`: `spark_session` starts a local-mode Spark session.

    with spark_session(scratch_dir, name=..., config=[(key, value), ...]) as spark: ...
    with spark_session(scratch_dir, name=..., input_files=[path, ...]) as spark: ...

The settings in `config` are applied as given. Without settings, the shuffle partitions follow the
size of `input_files` (one per 128 MiB, at least one). Spark's local working files go below
`scratch_dir`; the driver listens on the loopback address only. The session is stopped when the
block ends. When SPARK_SESSION_CALL_LOG is set, every call is appended to that file as one JSON
line.
"""

import contextlib
import json
import math
import os


@contextlib.contextmanager
def spark_session(scratch_dir, name="spark", config=None, input_files=None):
    from pyspark.sql import SparkSession

    if os.environ.get("SPARK_SESSION_CALL_LOG"):
        call = {"scratch_dir": scratch_dir, "name": name}
        if config is not None:
            call["config"] = [list(setting) for setting in config]
        if input_files is not None:
            call["input_files"] = list(input_files)
        with open(os.environ["SPARK_SESSION_CALL_LOG"], "a") as log:
            log.write(json.dumps(call) + "\n")

    settings = dict(config or [])
    if config is None:
        size = sum(os.path.getsize(path) for path in input_files or [])
        settings["spark.sql.shuffle.partitions"] = str(max(1, math.ceil(size / 2**27)))
    cores = settings.get("spark.driver.cores", "2")
    builder = (
        SparkSession.builder.master(f"local[{cores}]")
        .appName(name)
        .config("spark.ui.enabled", "false")
        .config("spark.driver.bindAddress", "127.0.0.1")
        .config("spark.driver.host", "127.0.0.1")
        .config("spark.local.dir", os.path.join(scratch_dir, "spark-local"))
        .config("spark.sql.warehouse.dir", os.path.join(scratch_dir, "spark-warehouse"))
    )
    for key, value in settings.items():
        builder = builder.config(key, value)
    session = builder.getOrCreate()
    try:
        yield session
    finally:
        session.stop()
