"""Validation of a tabular dataset inside the enclave (validation nodes of audience-builder rooms).

The script numbers the rows of the raw dataset, lets the row-level validation program check them
against the validation configuration (in parallel chunks for large files, merging the chunk reports
into one report), checks the configuration's uniqueness rules itself (with pandas, or with Spark for
large inputs) and writes the validated dataset as CSV or Parquet next to the report and the types
file.

Importing this module runs nothing but its definitions: the merge step of the chunked validation
imports it to call `merge_result`.
"""

import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import time

# The validation program prints a backtrace when it aborts.
os.environ["RUST_BACKTRACE"] = "1"

DEFAULT_USE_SPARK_FILE_SIZE_THRESHOLD_BYTES = 5_000_000_000
NUM_ERRORS_RECORD_BY_KEY_TUPLE = 10
ROW_NUM_COLUMN = "row_nr"

CHUNK_SIZE_BYTES = 64 * 1024 * 1024
MAX_RECORDED_ERRORS = 499

SCRATCH_DIR = "/scratch"
NUMBERED_DATASET_PATH = "/scratch/dataset.csv"
SPARK_OUTPUT_PATH = "/scratch/temp-dataset-out.parquet"

RUN_SCRIPT_PATH = "/tmp/run.sh"
FILTER_SCRIPT_PATH = "/tmp/filter.sh"
MERGE_SCRIPT_PATH = "/tmp/merge.sh"
MERGE_LOW_WATERMARK_PATH = "/tmp/merge_low_watermark"
MERGE_ROW_OFFSET_PATH = "/tmp/merge_row_offset"
MERGE_CURRENT_PATH = "/tmp/merge_current"
MERGE_TYPES_PATH = "/tmp/merge_types"

CGROUP_V2_MEMORY_LIMIT_PATH = "/sys/fs/cgroup/memory.max"
CGROUP_V1_MEMORY_LIMIT_PATH = "/sys/fs/cgroup/memory/memory.limit_in_bytes"

MIB = 1024 * 1024
GIB = 1024 * MIB

# run.sh <program> <config> <numbered input> <report> <types> <chunk size> <worker>
RUN_SCRIPT = r"""#!/bin/bash
# Validates the numbered dataset with the validation program: in one run below the chunk size,
# otherwise chunk by chunk in parallel workers whose reports merge.sh combines in chunk order.
set -euo pipefail

program=$1
config=$2
input=$3
report=$4
types=$5
chunk_size=$6
worker=$7

if [ "$(stat -c %s "$input")" -lt "$chunk_size" ]; then
    trap 'rm -f "$input.temp"' EXIT
    cut -d, -f2- "$input" > "$input.temp"
    "$program" "$config" "$input.temp" "$report" "$types"
    exit 0
fi

if [ -f /sys/fs/cgroup/memory.max ]; then
    memory=$(cat /sys/fs/cgroup/memory.max)
elif [ -f /sys/fs/cgroup/memory/memory.limit_in_bytes ]; then
    memory=$(cat /sys/fs/cgroup/memory/memory.limit_in_bytes)
else
    echo "Cannot determine available memory" >&2
    exit 1
fi
if [ "$memory" = max ]; then
    # No limit: budget the memory the machine has available.
    memory=$(( $(sed -n 's/^MemAvailable: *\([0-9]*\) kB$/\1/p' /proc/meminfo) * 1024 ))
fi

# A worker needs 128 MiB besides its chunk; 64 MiB and one CPU stay free; at most 12 workers.
workers=$(( (memory - 64 * 1024 * 1024) / (128 * 1024 * 1024 + chunk_size) ))
cpus=$(( $(nproc) - 1 ))
if [ "$cpus" -lt "$workers" ]; then
    workers=$cpus
fi
if [ "$workers" -gt 12 ]; then
    workers=12
fi
# Without a single worker slot no chunk would ever start.
if [ "$workers" -lt 1 ]; then
    workers=1
fi
echo "Parallelism is $workers"

rm -f /tmp/task /tmp/result /tmp/chunk_count /tmp/merge_low_watermark /tmp/merge_row_offset \
    /tmp/merge_current /tmp/merge_types
mkfifo /tmp/task /tmp/result
exec 3<> /tmp/task 4<> /tmp/result

# One task line per free worker slot.
for _ in $(seq "$workers"); do
    echo "$program $config" >&3
done

bash /tmp/merge.sh "$report" "$types" "$worker" &
merger=$!

if ! split -C "$chunk_size" --filter "bash /tmp/filter.sh" "$input"; then
    kill "$merger" 2> /dev/null || :
    exit 1
fi
echo "chunk_count $(cat /tmp/chunk_count)" >&4
wait "$merger"
"""

# filter.sh, started by split once per chunk with the chunk on standard input.
FILTER_SCRIPT = r"""#!/bin/bash
# Waits for a free worker slot, stores the chunk without its row numbers and validates it in the
# background, so that split can go on with the next chunk.
set -euo pipefail

read -r task <&3
if [ "$task" = error ]; then
    exit 1
fi
program=${task%% *}
config=${task#* }

if [ -f /tmp/chunk_count ]; then
    n=$(( $(cat /tmp/chunk_count) + 1 ))
else
    n=1
fi
printf '%s' "$n" > /tmp/chunk_count

chunk=/tmp/input_$n.csv
cut -d, -f2- > "$chunk"

(
    # The line count appears under its final name only when complete: the merger takes a chunk
    # whose line count is there as finished.
    if "$program" "$config" "$chunk" "/tmp/output_$n.json" "/tmp/types_$n" \
        && wc -l < "$chunk" > "/tmp/row_count_$n.part" \
        && mv "/tmp/row_count_$n.part" "/tmp/row_count_$n" \
        && echo "result /tmp/output_$n.json /tmp/types_$n /tmp/row_count_$n" >&4
    then
        echo "$task" >&3
    else
        echo error >&3
        echo error >&4
    fi
    rm -f "$chunk"
) &
"""

# merge.sh <report> <types> <worker>, reading the result queue on descriptor 4.
MERGE_SCRIPT = r"""#!/bin/bash
# Collects the chunk results, merges them in chunk order every 64 results and at the end, and
# moves the merged report and types file to their final paths.
set -euo pipefail

report=$1
types=$2
worker=$3

merge() {
    (cd "$(dirname "$worker")" \
        && python3 -c "from $(basename "$worker" .py) import merge_result; merge_result()" "$1")
}

expected=-1
received=0
while [ "$received" -ne "$expected" ]; do
    read -r kind value _ <&4
    case "$kind" in
        chunk_count)
            expected=$value
            ;;
        error)
            echo "Error during validation" >&2
            exit 1
            ;;
        result)
            received=$(( received + 1 ))
            if [ $(( received % 64 )) -eq 0 ]; then
                echo "Merge high=$received"
                merge "$received"
            fi
            ;;
    esac
done

merge "$received"
mv /tmp/merge_current "$report"
if [ -f /tmp/merge_types ]; then
    mv /tmp/merge_types "$types"
fi
"""


def write_pipeline_scripts():
    for path, text in (
        (RUN_SCRIPT_PATH, RUN_SCRIPT),
        (FILTER_SCRIPT_PATH, FILTER_SCRIPT),
        (MERGE_SCRIPT_PATH, MERGE_SCRIPT),
    ):
        with open(path, "w") as f:
            f.write(text)


def empty_report():
    return {
        "version": "v0",
        "report": {
            "columns": [],
            "schema": {"recordedErrors": [], "numErrorsTotal": 0},
            "table": {"recordedErrors": [], "numErrorsTotal": 0},
            "outcome": "PASSED",
            "numInvalidRowsTotal": 0,
        },
    }


def merge_single(merged, chunk, row_offset):
    """Adds one chunk report to the merged report, moving its rows by `row_offset`."""
    merged_report = merged["report"]
    chunk_report = chunk["report"]

    recorded_cells = sum(len(entry["recordedErrors"]) for entry in merged_report["columns"])
    for chunk_entry in chunk_report.get("columns", []):
        entry = next(
            (e for e in merged_report["columns"] if e["column"] == chunk_entry["column"]), None
        )
        if entry is None:
            entry = {"column": chunk_entry["column"], "recordedErrors": [], "numErrorsTotal": 0}
            merged_report["columns"].append(entry)
        entry["numErrorsTotal"] += chunk_entry.get("numErrorsTotal", 0)
        room = max(0, MAX_RECORDED_ERRORS - recorded_cells)
        for record in chunk_entry.get("recordedErrors", [])[:room]:
            record["location"]["row"] += row_offset
            entry["recordedErrors"].append(record)
            recorded_cells += 1

    schema = merged_report["schema"]
    chunk_schema = chunk_report.get("schema", {})
    room = max(0, MAX_RECORDED_ERRORS - len(schema["recordedErrors"]))
    for record in chunk_schema.get("recordedErrors", [])[:room]:
        record["row"] += row_offset
        schema["recordedErrors"].append(record)
    schema["numErrorsTotal"] += chunk_schema.get("numErrorsTotal", 0)

    table = merged_report["table"]
    chunk_table = chunk_report.get("table", {})
    room = max(0, MAX_RECORDED_ERRORS - len(table["recordedErrors"]))
    table["recordedErrors"].extend(chunk_table.get("recordedErrors", [])[:room])
    table["numErrorsTotal"] += chunk_table.get("numErrorsTotal", 0)

    both_passed = merged_report["outcome"] == "PASSED" and chunk_report.get("outcome") == "PASSED"
    merged_report["outcome"] = "PASSED" if both_passed else "FAILED"
    merged_report["numInvalidRowsTotal"] += chunk_report.get("numInvalidRowsTotal", 0)
    return merged


def _read_state(path, default):
    if not os.path.exists(path):
        return default
    with open(path) as f:
        return f.read().strip()


def merge_result(high=None):
    """Merges the finished chunks after the last merged one, in chunk order, up to chunk `high`
    (default: the first program argument), and stores the merge state for the next call. A chunk
    has finished when its line count is there: its worker moves it into place once the validation
    program has written the chunk's report."""
    if high is None:
        high = int(sys.argv[1])
    low_watermark = int(_read_state(MERGE_LOW_WATERMARK_PATH, "0"))
    row_offset = int(_read_state(MERGE_ROW_OFFSET_PATH, "0"))
    if os.path.exists(MERGE_CURRENT_PATH):
        with open(MERGE_CURRENT_PATH) as f:
            merged = json.load(f)
    else:
        merged = empty_report()

    for n in range(low_watermark + 1, high + 1):
        row_count_path = f"/tmp/row_count_{n}"
        if not os.path.exists(row_count_path):
            break
        report_path = f"/tmp/output_{n}.json"
        with open(report_path) as f:
            chunk = json.load(f)
        with open(row_count_path) as f:
            row_count = int(f.read().strip())
        os.remove(report_path)
        os.remove(row_count_path)
        merge_single(merged, chunk, row_offset)
        types_path = f"/tmp/types_{n}"
        if os.path.exists(types_path):
            shutil.copyfile(types_path, MERGE_TYPES_PATH)
            os.remove(types_path)
        row_offset += row_count
        low_watermark = n

    with open(MERGE_LOW_WATERMARK_PATH, "w") as f:
        f.write(str(low_watermark))
    with open(MERGE_ROW_OFFSET_PATH, "w") as f:
        f.write(str(row_offset))
    with open(MERGE_CURRENT_PATH, "w") as f:
        json.dump(merged, f)


def minutes_since(start):
    return (time.time() - start) / 60


def field_name(column, position):
    return column.get("name") or f"c{position}"


def create_pyarrow_schema_from_validation_config(config):
    import pyarrow as pa

    types = {"INTEGER": pa.int32(), "FLOAT": pa.float32()}
    return pa.schema(
        [
            pa.field(
                field_name(column, position),
                types.get(column.get("formatType"), pa.string()),
                nullable=column.get("allowNull", True),
            )
            for position, column in enumerate(config["columns"])
        ]
    )


def create_spark_schema_from_validation_config(config):
    from pyspark.sql import types as T

    types = {"INTEGER": T.IntegerType(), "FLOAT": T.FloatType()}
    return T.StructType(
        [
            T.StructField(
                field_name(column, position),
                types.get(column.get("formatType"), T.StringType()),
                nullable=column.get("allowNull", True),
            )
            for position, column in enumerate(config["columns"])
        ]
    )


def get_unique_keys(config):
    table = config.get("table") or {}
    uniqueness = table.get("uniqueness") or {}
    return uniqueness.get("uniqueKeys") or []


def add_line_numbers(input_path, output_path):
    """Writes the input with its 0-based row number and a comma in front of every non-empty line.

    `nl` passes an empty line through as padding blanks; they are dropped here, as they would
    otherwise come back as a data row of blanks once the numbers are removed."""
    start = time.time()
    with open(output_path, "w") as out:
        command = 'set -o pipefail; nl -v0 -w1 -s, "$1" | sed -e "/^  $/d"'
        status = subprocess.run(["bash", "-c", command, "nl", input_path], stdout=out).returncode
    print(f"Initial copy took {minutes_since(start)} min", flush=True)
    if status != 0:
        raise RuntimeError("Failed to add line numbers")


def remove_line_numbers_from_file_and_write_file(numbered_path, output_path):
    with open(output_path, "w") as out:
        status = subprocess.run(["cut", "-d,", "-f2-", numbered_path], stdout=out).returncode
    if status != 0:
        raise RuntimeError("Failed to remove line numbers")


def run_validation_pipeline(program, config_path, numbered_path, report_path, types_path):
    start = time.time()
    status = subprocess.run(
        [
            "bash",
            RUN_SCRIPT_PATH,
            program,
            config_path,
            numbered_path,
            report_path,
            types_path,
            str(CHUNK_SIZE_BYTES),
            os.path.abspath(__file__),
        ]
    ).returncode
    print(f"Validation pipeline took {minutes_since(start)} min", flush=True)
    if status != 0:
        raise RuntimeError("Validation command error")


def read_memory_limit():
    """The container's memory limit in bytes; without a limit, the memory available now."""
    import psutil

    for path in (CGROUP_V2_MEMORY_LIMIT_PATH, CGROUP_V1_MEMORY_LIMIT_PATH):
        if os.path.exists(path):
            with open(path) as f:
                value = f.read().strip()
            # cgroup v2 writes "max" for no limit, cgroup v1 a number beyond any real memory.
            if value == "max" or int(value) > psutil.virtual_memory().total:
                return psutil.virtual_memory().available
            return int(value)
    print("Unable to determine available memory from cgroup, assuming 4G", flush=True)
    return 4 * GIB


def get_spark_config(dataset_path):
    spark_memory = read_memory_limit() - GIB  # room for 2 x 512 MiB besides the heap
    driver_memory = spark_memory - spark_memory % 4096
    cpus = os.cpu_count() or 1

    file_size = os.path.getsize(dataset_path)
    if file_size == 0:
        partitions = 200
    else:
        max_target = max(32 * MIB, int(0.5 * spark_memory / (3 * cpus)) // MIB * MIB)
        target = max_target
        while file_size // target < 3 * cpus and target // 2 >= 32 * MIB:
            target //= 2
        print(f"File size: {file_size}")
        print(f"Max target partition size: {max_target}")
        print(f"Target partition size: {target}")
        partitions = math.ceil(file_size / target)

    settings = [
        ("spark.sql.shuffle.partitions", str(partitions)),
        ("spark.default.parallelism", str(partitions)),
        ("spark.driver.cores", str(cpus)),
        ("spark.driver.memory", str(driver_memory)),
    ]
    print("Spark settings:")
    for key, value in settings:
        print(f"  {key}: {value}")
    sys.stdout.flush()
    return settings


def duplicate_records(row_numbers, columns):
    return [
        {"code": "DUPLICATE_KEY", "location": {"row": int(row), "columns": list(columns)}}
        for row in row_numbers
    ]


def find_duplicates_pandas(df, unique_keys):
    """Every row whose key repeats, first occurrence included; values compared as text and rows
    named by their position in the frame."""
    import numpy as np

    df = df.set_axis(range(df.shape[1]), axis=1)
    records = []
    total = 0
    for key in unique_keys:
        columns = key["columns"]
        if columns:
            mask = df.duplicated(subset=list(columns), keep=False).to_numpy()
        else:
            mask = np.full(len(df), len(df) > 1)  # one empty key shared by every row
        rows = np.flatnonzero(mask)
        total += len(rows)
        records += duplicate_records(rows[:NUM_ERRORS_RECORD_BY_KEY_TUPLE], columns)
    return records, total


def find_duplicates_spark(df, unique_keys):
    """Every row whose key repeats, first occurrence included; values compared as typed by the
    configuration and rows named by their row number."""
    from pyspark.sql import Window
    from pyspark.sql import functions as F

    start = time.time()
    data_columns = [name for name in df.columns if name != ROW_NUM_COLUMN]
    records = []
    total = 0
    for key in unique_keys:
        columns = key["columns"]
        window = Window.partitionBy(*[F.col(data_columns[position]) for position in columns])
        duplicates = (
            df.withColumn("__key_count", F.count(F.lit(1)).over(window))
            .where(F.col("__key_count") > 1)
            .select(ROW_NUM_COLUMN)
            .cache()
        )
        total += duplicates.count()
        first = duplicates.orderBy(ROW_NUM_COLUMN).limit(NUM_ERRORS_RECORD_BY_KEY_TUPLE).collect()
        duplicates.unpersist()
        records += duplicate_records([row[ROW_NUM_COLUMN] for row in first], columns)
    print(f"Finding duplicates took {minutes_since(start)} min", flush=True)
    return records, total


def update_report_with_duplication_check_result(report_path, records, total):
    with open(report_path) as f:
        report = json.load(f)
    report["report"]["uniqueness"] = {"recordedErrors": records, "numErrorsTotal": total}
    if total > 0:
        report["report"]["outcome"] = "FAILED"
    with open(report_path, "w") as f:
        json.dump(report, f, indent=2)


def read_numbered_dataset_pandas(numbered_path):
    """The numbered copy without its row numbers, every column as Arrow-backed text; only empty
    fields are missing values."""
    import pandas as pd
    import pyarrow as pa

    df = pd.read_csv(
        numbered_path,
        header=None,
        dtype=pd.ArrowDtype(pa.string()),
        keep_default_na=False,
        na_values=[""],
    )
    return df.drop(columns=df.columns[0])


def read_numbered_dataset_spark(spark, numbered_path, config):
    from pyspark.sql import types as T

    schema = T.StructType(
        [T.StructField(ROW_NUM_COLUMN, T.IntegerType())]
        + create_spark_schema_from_validation_config(config).fields
    )
    return spark.read.csv(numbered_path, schema=schema, header=False, escape='"')


def write_parquet_pandas(df, config, output_path):
    import pyarrow as pa
    import pyarrow.parquet as pq

    schema = create_pyarrow_schema_from_validation_config(config)
    df = df.set_axis(schema.names, axis=1)
    table = pa.Table.from_pandas(df, preserve_index=False).cast(schema)
    pq.write_table(table, output_path)


def write_parquet_spark(df, output_path):
    df.drop(ROW_NUM_COLUMN).write.parquet(SPARK_OUTPUT_PATH)
    shutil.copytree(SPARK_OUTPUT_PATH, output_path)


def write_empty_dataset(config, output_path, write_parquet):
    if write_parquet:
        import pyarrow.parquet as pq

        schema = create_pyarrow_schema_from_validation_config(config)
        pq.write_table(schema.empty_table(), output_path)
    else:
        remove_line_numbers_from_file_and_write_file(NUMBERED_DATASET_PATH, output_path)


def read_outcome(report_path):
    with open(report_path) as f:
        report = json.load(f)
    return (report.get("report") or {}).get("outcome")


def write_dataset(output_path, write_parquet, write_parquet_file):
    start = time.time()
    if write_parquet:
        write_parquet_file()
    else:
        remove_line_numbers_from_file_and_write_file(NUMBERED_DATASET_PATH, output_path)
    print(f"Writing out file took {minutes_since(start)} min", flush=True)


def validate_with_spark(args, config, unique_keys, write_parquet, spark_config):
    from kelvarion_util.spark import spark_session

    with spark_session(SCRATCH_DIR, name="Validation", config=spark_config) as spark:
        df = read_numbered_dataset_spark(spark, NUMBERED_DATASET_PATH, config)
        if unique_keys:
            records, total = find_duplicates_spark(df, unique_keys)
            update_report_with_duplication_check_result(args.report, records, total)
        write_dataset(args.output, write_parquet, lambda: write_parquet_spark(df, args.output))


def validate_with_pandas(args, config, unique_keys, write_parquet):
    df = read_numbered_dataset_pandas(NUMBERED_DATASET_PATH)
    if unique_keys:
        records, total = find_duplicates_pandas(df, unique_keys)
        update_report_with_duplication_check_result(args.report, records, total)
    write_dataset(args.output, write_parquet, lambda: write_parquet_pandas(df, config, args.output))


def parse_args():
    parser = argparse.ArgumentParser(prog="Validation", description="Validation of input data")
    parser.add_argument("-i", "--input", help="Path to the data to be validated")
    parser.add_argument("-c", "--config", help="Path to the validation config in JSON format")
    parser.add_argument("-b", "--bin", help="Path to the validation program")
    parser.add_argument(
        "-o", "--output", help="Path to where the validated results should be stored"
    )
    parser.add_argument("-r", "--report", help="Path to where the final report should be stored")
    parser.add_argument(
        "-t", "--types", help="Path to where the types info file should be stored"
    )
    parser.add_argument(
        "--force-spark",
        action="store_true",
        help="Whether to force the validation to use spark (e.g. for testing)",
    )
    parser.add_argument(
        "--spark-threshold-bytes",
        type=int,
        default=DEFAULT_USE_SPARK_FILE_SIZE_THRESHOLD_BYTES,
        help="Input files bigger than the given threshold are processed using pyspark.",
    )
    return parser.parse_args()


def main():
    args = parse_args()
    write_pipeline_scripts()
    if not os.path.exists(args.input):
        raise RuntimeError("Input file does not exist")
    input_size = os.path.getsize(args.input)
    use_spark = args.force_spark or input_size > args.spark_threshold_bytes

    try:
        add_line_numbers(args.input, NUMBERED_DATASET_PATH)
        run_validation_pipeline(
            args.bin, args.config, NUMBERED_DATASET_PATH, args.report, args.types
        )
        write_parquet = args.output.endswith(".parquet")
        with open(args.config) as f:
            config = json.load(f)["config"]
        unique_keys = get_unique_keys(config)

        # Downstream nodes need a dataset file even for the empty input of a dry run.
        if input_size == 0:
            write_empty_dataset(config, args.output, write_parquet)
            return
        if read_outcome(args.report) == "FAILED":
            return

        print("Get optimal spark settings", flush=True)
        spark_config = get_spark_config(NUMBERED_DATASET_PATH)
        if not unique_keys and not write_parquet:
            # Nothing to read: the numbered copy only loses its numbers.
            write_dataset(args.output, False, None)
        elif use_spark:
            validate_with_spark(args, config, unique_keys, write_parquet, spark_config)
        else:
            validate_with_pandas(args, config, unique_keys, write_parquet)
    finally:
        if os.path.exists(NUMBERED_DATASET_PATH):
            os.remove(NUMBERED_DATASET_PATH)


if __name__ == "__main__":
    main()
