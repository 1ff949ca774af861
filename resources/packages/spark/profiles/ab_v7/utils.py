"""Shared facilities: parquet tables with their size records, single-file CSV output, copies,
persisted frames, JSON documents, and the container's memory and local Spark sessions."""

import contextlib
import json
import os
import shutil
import tempfile
import time
from dataclasses import dataclass

from . import versions
from .error import MediaDcrError
from .logger import get_logger

logger = get_logger()

GIB = 1024**3
MIB = 1024**2
CGROUP_MEMORY_FILES = ("/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes")
ASSUMED_MEMORY = 4 * GIB
SIZE_SAMPLE_ROWS = 1000
_FIXED_SIZES = {"ByteType": 1, "BooleanType": 1, "ShortType": 2, "IntegerType": 4, "FloatType": 4,
                "LongType": 8, "DoubleType": 8, "DecimalType": 12}


@dataclass
class FileMetadata:
    file_size_bytes: int
    file_type: str
    num_rows: int

    @property
    def size_bytes(self) -> int:
        return self.file_size_bytes

    def to_json(self) -> str:
        return json.dumps({"file_size_bytes": self.file_size_bytes, "file_type": self.file_type,
                           "num_rows": self.num_rows})

    def write(self, path: str) -> None:
        logger.info(f"Original file had size {self.file_size_bytes}, persisting information to '{path}'")
        with open(path, "w") as target:
            target.write(self.to_json())


def metadata_path(output_dir: str, name: str) -> str:
    return os.path.join(output_dir, f"{name}.dataset-metadata.json")


def estimate_parquet_size(ss, path: str, rows=None) -> FileMetadata:
    """Rows times the summed width of a row: fixed widths by type, the average length of the
    first rows for strings and binaries. `rows`: the number of rows when the caller knows it
    already (else they are counted)."""
    from pyspark.sql import functions as F

    started = time.time()
    frame = ss.read.parquet(path)
    if rows is None:
        rows = frame.count()
    size = 0
    if rows:
        width = 0.0
        variable = []
        for field in frame.schema.fields:
            kind = type(field.dataType).__name__
            if kind in _FIXED_SIZES:
                width += _FIXED_SIZES[kind]
            elif kind in ("StringType", "BinaryType"):
                variable.append(field.name)
            else:
                raise ValueError(f"Unable to determine size for type '{field.dataType}'")
        if variable:
            sample = frame.select(*[frame[name] for name in variable]).limit(SIZE_SAMPLE_ROWS)
            averages = sample.agg(*[F.avg(F.length(sample[name])) for name in variable]).first()
            width += sum(value or 0.0 for value in averages)
        size = int(rows * width)
    result = FileMetadata(size, "parquet", rows)
    elapsed_s = time.time() - started
    logger.info(f"Estimated size for path '{path}': {result.size_bytes} bytes (runtime: {elapsed_s} seonds)")
    return result


def write_dataframe_to_parquet(frame, output_dir: str, name: str, temp_dir: str, partition_by=None,
                               rows=None) -> FileMetadata:
    """Writes `frame` as "<name>.parquet" into output_dir (by way of temp_dir) with its size record
    "<name>.dataset-metadata.json"; `rows`: the frame's number of rows when the caller knows it."""
    os.makedirs(temp_dir, exist_ok=True)
    os.makedirs(output_dir, exist_ok=True)
    scratch = tempfile.mkdtemp(dir=temp_dir)
    try:
        temp_output_path = os.path.join(scratch, f"{name}.parquet")
        output_path = os.path.join(output_dir, f"{name}.parquet")
        logger.info(f"Writing data for dataset '{name}' to '{temp_output_path}'")
        writer = frame.write.mode("overwrite")
        if partition_by:
            writer = writer.partitionBy(*partition_by)
        writer.parquet(temp_output_path)
        logger.info(f"Copying written data to '{output_path}'")
        metadata = estimate_parquet_size(frame.sparkSession, temp_output_path, rows)
        metadata.write(metadata_path(output_dir, name))
        if os.path.isdir(output_path):
            shutil.rmtree(output_path)
        shutil.copytree(temp_output_path, output_path)
        logger.info(f"Finished writing data to '{output_path}'")
        return metadata
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def write_df_as_single_file(frame, path: str, temp_dir: str) -> None:
    """`frame` as one CSV file without header: Spark's part files appended one after the other,
    each deleted once copied."""
    os.makedirs(temp_dir, exist_ok=True)
    scratch = tempfile.mkdtemp(dir=temp_dir)
    try:
        parts_dir = os.path.join(scratch, "parts")
        frame.write.csv(parts_dir, header=False)
        csv_parts = [name for name in os.listdir(parts_dir) if name.endswith(".csv")]
        logger.info(f"Will merge {len(csv_parts)} CSV part files")
        merged = os.path.join(scratch, "__temp-merged.csv")
        with open(merged, "wb") as target:
            for name in csv_parts:
                part = os.path.join(parts_dir, name)
                with open(part, "rb") as source:
                    shutil.copyfileobj(source, target)
                os.remove(part)
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        shutil.move(merged, path)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def copy_file_or_dir(src: str, dst: str) -> None:
    if os.path.isdir(src):
        shutil.copytree(src, dst, dirs_exist_ok=True)
    elif os.path.isfile(src):
        shutil.copy2(src, dst)
    else:
        raise MediaDcrError.from_safe(f"The source {src} is neither a file nor a directory.")


def persist(frame):
    """Keeps a reused frame: on local disk only, or in memory and on disk in builds that cache."""
    from pyspark import StorageLevel

    level = StorageLevel.MEMORY_AND_DISK if versions.PERSIST_IN_MEMORY else StorageLevel.DISK_ONLY
    return frame.persist(level)


def read_json(path: str):
    with open(path) as source:
        return json.load(source)


def write_json(path: str, document, **options) -> None:
    """One line of JSON: ", " and ": " separators, non-ASCII characters as \\u escapes."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w") as target:
        target.write(json.dumps(document, **options))


def container_memory() -> int:
    """The container's memory limit from cgroup; without a limit ("max" in cgroup v2, a number at or
    beyond the machine's memory in cgroup v1) the memory available now; 4 GiB when cgroup tells
    nothing."""
    for path in CGROUP_MEMORY_FILES:
        if os.path.exists(path):
            with open(path) as source:
                value = source.read().strip()
            if value == "max" or value.isdigit():
                import psutil

                machine = psutil.virtual_memory()
                if value == "max" or int(value) >= machine.total:
                    return int(machine.available)
                return int(value)
            break
    logger.info("Unable to determine available memory from cgroup, assuming 4G")
    return ASSUMED_MEMORY


@contextlib.contextmanager
def local_spark_session(temp_dir: str, name: str, master: str, settings: list, pool_size, report):
    """A local Spark session with `settings` (key and value pairs, in order), its Java and Spark
    temporary files under temp_dir; stopped and cleaned up afterwards. `report` prints the settings
    (the logger, or plain printing)."""
    from pyspark.sql import SparkSession

    os.makedirs(temp_dir, exist_ok=True)
    java_dir = tempfile.mkdtemp(prefix="java-", dir=temp_dir)
    spark_dir = tempfile.mkdtemp(prefix="spark-", dir=temp_dir)
    try:
        if not any(key == "spark.local.dir" for key, _ in settings):
            settings = [*settings, ("spark.local.dir", spark_dir)]
        os.environ["SPARK_EXECUTOR_POOL_SIZE"] = str(pool_size)
        os.environ["JDK_JAVA_OPTIONS"] = f'-Duser.home="{java_dir}" -Djava.io.tmpdir="{java_dir}"'
        builder = SparkSession.builder.appName(name).master(master)
        for key, value in settings:
            builder = builder.config(key, str(value))
        session = builder.getOrCreate()
        report("Spark settings:\n" + "\n".join(str(pair) for pair in settings))
        try:
            yield session
        finally:
            try:
                session.stop()
            except Exception:  # noqa: BLE001 - a session that fails to stop is gone all the same
                pass
    finally:
        shutil.rmtree(java_dir, ignore_errors=True)
        shutil.rmtree(spark_dir, ignore_errors=True)
