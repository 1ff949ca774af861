"""The computations' local Spark session: all processors, the driver's memory from the container's
limit, and partitions sized after the largest of the session's input files."""

import glob
import math
import os

from . import utils

MIN_DRIVER_MEMORY = 2 * utils.GIB
EXTRA_ROOM_PER_CORE = 256 * utils.MIB
DEFAULT_PARTITIONS = 200
TASKS_PER_CORE = 3
MIN_PARTITION_SIZE = 32 * utils.MIB
EXECUTOR_POOL_SIZE = 8


def _parquet_size(path: str) -> int:
    import pyarrow.parquet as pq

    files = [path] if os.path.isfile(path) else [
        os.path.join(root, name) for root, _, names in os.walk(path) for name in names if name.endswith(".parquet")]
    total = 0
    for file in files:
        metadata = pq.ParquetFile(file).metadata
        total += sum(metadata.row_group(group).column(column).total_uncompressed_size
                     for group in range(metadata.num_row_groups) for column in range(metadata.num_columns))
    return total


def path_size(path: str) -> int:
    """The original file size of an ingested table, else a size record's size, else a validation
    report's original size, else the parquet column chunks' uncompressed size, else the bytes on
    disk; 0 for a missing path."""
    if not os.path.exists(path):
        return 0
    if path.endswith(".parquet"):
        ingested = path[: -len(".parquet")] + ".ingest-metadata.json"
        if os.path.exists(ingested):
            return int(utils.read_json(ingested)["orginal_file_size_bytes"])
        record = path[: -len(".parquet")] + ".dataset-metadata.json"
        if os.path.exists(record):
            return int(utils.read_json(record)["file_size_bytes"])
    report = os.path.join(os.path.dirname(path), "validation-report.json")
    if os.path.exists(report):
        size = (utils.read_json(report).get("report") or {}).get("originalFileSizeBytes")
        if size is not None:
            return int(size)
    if path.endswith(".parquet"):
        return _parquet_size(path)
    if os.path.isfile(path):
        return os.path.getsize(path)
    if os.path.isdir(path):
        return sum(os.path.getsize(os.path.join(root, name)) for root, _, names in os.walk(path) for name in names)
    raise ValueError(f"The path {path} is neither a file nor a directory.")


def partition_count(input_files, memory: int, cpus: int) -> int:
    paths = [path for pattern in input_files or [] for path in sorted(glob.glob(pattern))]
    file_size = max((path_size(path) for path in paths), default=0)
    if file_size == 0:
        return DEFAULT_PARTITIONS
    max_target_partition_size = max(MIN_PARTITION_SIZE, int(0.5 * memory / (TASKS_PER_CORE * cpus)) // utils.MIB * utils.MIB)
    target_partition_size = max_target_partition_size
    while (file_size // target_partition_size < TASKS_PER_CORE * cpus
           and target_partition_size // 2 >= MIN_PARTITION_SIZE):
        target_partition_size //= 2
    print(f"File size: {file_size}")
    print(f"Max target partition size: {max_target_partition_size}")
    print(f"Target partition size: {target_partition_size}")
    return math.ceil(file_size / target_partition_size)


def spark_session(temp_dir="/scratch", name="Spark", config=(), input_files=None, heap_size=None,
                  heap_size_extra_room=None, heap_size_extra_room_per_core=None, num_partitions=None):
    # The processors this process may run on: a container's CPU set or taskset may allow fewer than
    # the machine has, and Spark sized after the machine would oversubscribe them.
    cpus = len(os.sched_getaffinity(0))
    if heap_size is not None:
        memory = heap_size
    else:
        if heap_size_extra_room is not None:
            extra = heap_size_extra_room
        else:
            extra = (heap_size_extra_room_per_core if heap_size_extra_room_per_core is not None
                     else EXTRA_ROOM_PER_CORE) * cpus
        memory = max(utils.container_memory() - extra, MIN_DRIVER_MEMORY)
    memory -= memory % 4096
    partitions = num_partitions if num_partitions is not None else partition_count(input_files, memory, cpus)
    config = list(config)
    given = {key for key, _ in config}
    computed = [
        ("spark.sql.shuffle.partitions", str(partitions)),
        ("spark.default.parallelism", str(partitions)),
        ("spark.driver.cores", str(cpus)),
        ("spark.driver.memory", str(memory)),
    ]
    settings = config + [(key, value) for key, value in computed if key not in given]
    return utils.local_spark_session(temp_dir, name, "local[*]", settings, EXECUTOR_POOL_SIZE, print)
