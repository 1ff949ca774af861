"""Validation of a tabular dataset inside the enclave (validation nodes of data-science rooms).

The script lets the row-level validation program check the dataset against the validation
configuration (in parallel chunks for large files, merging the chunk reports into one report),
checks the configuration's uniqueness rules itself with pandas and hands the dataset on unchanged
as CSV, whatever the outcome, next to the report and the types file.

Importing this module runs nothing but its definitions: the merge step of the chunked validation
imports it to call `merge_result`.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys

# The validation program prints a backtrace when it aborts.
os.environ["RUST_BACKTRACE"] = "1"

NUM_ERRORS_RECORD_BY_KEY_TUPLE = 10

CHUNK_SIZE_BYTES = 64 * 1024 * 1024
MAX_RECORDED_ERRORS = 499

RUN_SCRIPT_PATH = "/tmp/run.sh"
FILTER_SCRIPT_PATH = "/tmp/filter.sh"
MERGE_SCRIPT_PATH = "/tmp/merge.sh"
MERGE_LOW_WATERMARK_PATH = "/tmp/merge_low_watermark"
MERGE_ROW_OFFSET_PATH = "/tmp/merge_row_offset"
MERGE_CURRENT_PATH = "/tmp/merge_current"
MERGE_TYPES_PATH = "/tmp/merge_types"

# run.sh <program> <config> <input> <report> <types> <chunk size> <worker>
RUN_SCRIPT = r"""#!/bin/bash
# Validates the dataset with the validation program: in one run below the chunk size, otherwise
# chunk by chunk in parallel workers whose reports merge.sh combines in chunk order.
set -euo pipefail

program=$1
config=$2
input=$3
report=$4
types=$5
chunk_size=$6
worker=$7

if [ "$(stat -c %s "$input")" -lt "$chunk_size" ]; then
    "$program" "$config" "$input" "$report" "$types"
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
# Waits for a free worker slot, stores the chunk and validates it in the background, so that split
# can go on with the next chunk.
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
cat > "$chunk"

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


def get_unique_keys(config):
    table = config.get("table") or {}
    uniqueness = table.get("uniqueness") or {}
    return uniqueness.get("uniqueKeys") or []


def run_validation_pipeline(program, config_path, input_path, report_path, types_path):
    status = subprocess.run(
        [
            "bash",
            RUN_SCRIPT_PATH,
            program,
            config_path,
            input_path,
            report_path,
            types_path,
            str(CHUNK_SIZE_BYTES),
            os.path.abspath(__file__),
        ]
    ).returncode
    if status != 0:
        raise RuntimeError("Validation command error")


def find_duplicates(input_path, unique_keys):
    """Every row whose key repeats an earlier row's key (the first occurrence is none); values
    compared as pandas reads them and rows named by their position in the file."""
    import numpy as np
    import pandas as pd

    try:
        df = pd.read_csv(input_path, header=None)
    except pd.errors.EmptyDataError:
        df = pd.DataFrame()
    records = []
    total = 0
    for key in unique_keys:
        columns = key["columns"]
        if columns:
            mask = df.duplicated(subset=list(columns), keep="first").to_numpy()
        else:
            mask = np.arange(len(df)) > 0  # one empty key shared by every row
        rows = np.flatnonzero(mask)
        total += len(rows)
        records += [
            {"code": "DUPLICATE_KEY", "location": {"row": int(row), "columns": list(columns)}}
            for row in rows[:NUM_ERRORS_RECORD_BY_KEY_TUPLE]
        ]
    return records, total


def update_report_with_duplication_check_result(report_path, records, total):
    with open(report_path) as f:
        report = json.load(f)
    report["report"]["uniqueness"] = {"recordedErrors": records, "numErrorsTotal": total}
    if total > 0:
        report["report"]["outcome"] = "FAILED"
    with open(report_path, "w") as f:
        json.dump(report, f, indent=2)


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
    return parser.parse_args()


def main():
    args = parse_args()
    write_pipeline_scripts()
    run_validation_pipeline(args.bin, args.config, args.input, args.report, args.types)

    with open(args.config) as f:
        config = json.load(f)["config"]
    unique_keys = get_unique_keys(config)
    non_empty = os.path.exists(args.input) and os.path.getsize(args.input) > 0
    if non_empty and unique_keys:
        records, total = find_duplicates(args.input, unique_keys)
        update_report_with_duplication_check_result(args.report, records, total)

    # The dataset is handed on whatever the report says; the check node reads its outcome.
    shutil.copyfile(args.input, args.output)


if __name__ == "__main__":
    main()
