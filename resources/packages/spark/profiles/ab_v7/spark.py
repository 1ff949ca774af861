"""The computations' local Spark session, sized from the container's memory limit."""

from . import utils
from .logger import get_logger

logger = get_logger()

MIN_DRIVER_MEMORY = 2 * utils.GIB
ROOM_OUTSIDE_HEAP = 2 * utils.GIB
HEAP_SHARE = 0.95


def driver_memory() -> int:
    import os

    if os.environ.get("SPARK_MEMORY"):
        memory = int(os.environ["SPARK_MEMORY"])
    else:
        memory = int(HEAP_SHARE * (utils.container_memory() - ROOM_OUTSIDE_HEAP))
    spark_memory_4096 = memory - memory % 4096
    if spark_memory_4096 < MIN_DRIVER_MEMORY:
        raise RuntimeError(f"Not enough memory for the JVM (requested {spark_memory_4096}, but minimum is 2G)")
    return spark_memory_4096


def spark_session(temp_dir="/scratch", name="Spark", config=(), parallelism=8):
    """A context yielding a local Spark session: the caller's settings, then the computed ones
    whose keys the caller did not give."""
    config = list(config)
    given = {key for key, _ in config}
    computed = [
        ("spark.sql.files.maxPartitionBytes", "67108864"),
        ("spark.driver.cores", str(parallelism)),
        ("spark.driver.memory", str(driver_memory())),
        ("spark.memory.fraction", "0.4"),
        ("spark.sql.adaptive.coalescePartitions.parallelismFirst", "false"),
    ]
    settings = config + [(key, value) for key, value in computed if key not in given]
    return utils.local_spark_session(temp_dir, name, f"local[{parallelism}]", settings, parallelism, logger.info)
