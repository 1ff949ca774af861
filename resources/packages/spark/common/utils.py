"""Shared facilities: Spark settings, moving datasets between scratch and output, single-file CSV
output, JSON documents and the noise added to published counts."""

import glob
import json
import math
import os
import shutil

import numpy as np

from .logger import logger

GIB = 1024**3
MIB = 1024**2
_CGROUP_MEMORY_FILES = ("/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes")
NOISE_SCALE = 10.0
NOISE_SEED_VARIABLE = "RESULT_HASH_HASH"


# --- Spark settings ---------------------------------------------------------------------------

def _machine_memory(figure: str) -> int:
    """A figure of the machine's memory in bytes: "MemTotal" (all of it) or "MemAvailable" (what is
    available now)."""
    with open("/proc/meminfo") as source:
        for line in source:
            if line.startswith(figure + ":"):
                return int(line.split()[1]) * 1024
    pages = {"MemTotal": "SC_PHYS_PAGES", "MemAvailable": "SC_AVPHYS_PAGES"}[figure]
    return os.sysconf(pages) * os.sysconf("SC_PAGE_SIZE")


def memory_limit() -> int:
    """The container's memory limit in bytes; without a limit, the memory available now. cgroup v2
    shows no limit as "max", cgroup v1 as a number at or beyond the machine's memory."""
    for path in _CGROUP_MEMORY_FILES:
        if os.path.exists(path):
            with open(path) as source:
                value = source.read().strip()
            if value == "max" or int(value) >= _machine_memory("MemTotal"):
                return _machine_memory("MemAvailable")
            return int(value)
    print("Unable to determine available memory from cgroup, assuming 4G", flush=True)
    return 4 * GIB


def _parquet_size(path: str) -> int:
    import pyarrow.parquet as pq

    metadata = pq.ParquetFile(path).metadata
    return sum(metadata.row_group(group).column(column).total_uncompressed_size
               for group in range(metadata.num_row_groups)
               for column in range(metadata.num_columns))


def data_size(path: str) -> int:
    """The size of a file or directory as Spark will read it: a Parquet file or directory counts
    the uncompressed size of its column chunks, anything else its bytes on disk."""
    if not os.path.exists(path):
        return 0
    parquet = path.rstrip("/").endswith(".parquet")
    if os.path.isfile(path):
        return _parquet_size(path) if parquet else os.path.getsize(path)
    total = 0
    for root, _, files in os.walk(path):
        for name in files:
            file = os.path.join(root, name)
            if not parquet:
                total += os.path.getsize(file)
            elif name.endswith(".parquet"):
                total += _parquet_size(file)
    return total


def get_spark_config(files, heap_size_extra_room=GIB):
    """Spark settings for a session that reads `files`: partitions after the largest of them,
    all processors, and the memory limit less room beside the heap."""
    extra = 512 * MIB if heap_size_extra_room is None else heap_size_extra_room
    memory = memory_limit() - extra
    # The processors this process may run on: a container's CPU set or taskset may allow fewer than
    # the machine has, and Spark sized after the machine would oversubscribe them.
    cpus = len(os.sched_getaffinity(0))
    size = max((data_size(path) for path in files or []), default=0)
    if size == 0:
        partitions = 200
    else:
        target = max(int(0.5 * memory / (3 * cpus)) // MIB * MIB, 32 * MIB)
        while size // target < 3 * cpus and target // 2 >= 32 * MIB:
            target //= 2
        partitions = math.ceil(size / target)
    settings = [
        ("spark.sql.shuffle.partitions", str(partitions)),
        ("spark.default.parallelism", str(partitions)),
        ("spark.driver.cores", str(cpus)),
        ("spark.driver.memory", str(memory - memory % 4096)),
    ]
    logger.info(f"Spark settings: {settings}")
    return settings


# --- files --------------------------------------------------------------------------------------

def has_data(path) -> bool:
    """True for an existing file or directory that is not empty."""
    if path is None or not os.path.exists(path):
        return False
    return os.path.getsize(path) > 0 if os.path.isfile(path) else any(os.scandir(path))


def copy_path(source: str, target: str) -> None:
    if os.path.isdir(target):
        shutil.rmtree(target)
    if os.path.isdir(source):
        shutil.copytree(source, target)
    else:
        shutil.copyfile(source, target)


def write_parquet(df, name: str, output_dir: str, temp_dir: str, partition_by=None) -> str:
    """Writes `df` as the Parquet dataset `name` into the scratch directory, then copies it into
    the output directory."""
    scratch = os.path.join(temp_dir, name)
    writer = df.write.mode("overwrite")
    if partition_by:
        writer = writer.partitionBy(partition_by)
    writer.parquet(scratch)
    target = os.path.join(output_dir, name)
    os.makedirs(output_dir, exist_ok=True)
    copy_path(scratch, target)
    return target


def write_df_as_single_file(df, path: str, temp_dir: str) -> None:
    """Writes `df` as one CSV file without header at `path`."""
    scratch = os.path.join(temp_dir, "single-file-" + os.path.basename(path))
    df.coalesce(1).write.mode("overwrite").csv(scratch, header=False)
    parts = sorted(glob.glob(os.path.join(scratch, "part-*")))
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as target:
        for part in parts:
            with open(part, "rb") as source:
                shutil.copyfileobj(source, target)
    shutil.rmtree(scratch)


def null_last(value):
    """Sort key of audience types and other nullable texts: ascending, a null after every text."""
    return value is None, value


def read_json(path: str):
    with open(path) as source:
        return json.load(source)


def write_json(path: str, document, indent=None) -> None:
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w") as target:
        json.dump(document, target, indent=indent)


# --- noise --------------------------------------------------------------------------------------

def noise_seed(required: bool):
    """The seed of the noise generator: the first four bytes of the hexadecimal text in
    RESULT_HASH_HASH (the decoded bytes, not the digits), read as an unsigned little-endian
    integer, so that a rerun of the same task adds the same noise. Unset: None (an unseeded
    generator), or an error when a seed is required."""
    text = os.environ.get(NOISE_SEED_VARIABLE)
    if text is None:
        if required:
            raise RuntimeError(f"{NOISE_SEED_VARIABLE} is not set")
        return None
    head = bytes.fromhex(text.strip()[:8])
    if len(head) < 4:
        raise ValueError(f"{NOISE_SEED_VARIABLE} holds fewer than four bytes")
    return int.from_bytes(head, "little")


class Noise:
    """Laplace noise for counts: v becomes round(max(v + L, 0)), L ~ Laplace(0, 10). Draws are
    taken in the order of the calls, so callers count in a fixed order."""

    def __init__(self, enabled: bool, seed=None):
        self.enabled = enabled
        self._rng = np.random.default_rng(seed)

    def __call__(self, value: int) -> int:
        if not self.enabled:
            return int(value)
        return int(round(max(value + self._rng.laplace(0.0, NOISE_SCALE), 0.0)))
