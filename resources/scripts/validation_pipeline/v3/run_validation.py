"""Validation of a tabular dataset inside the enclave (validation nodes of data-science rooms).

The script lets the row-level validation program check the dataset against the validation
configuration (in parallel chunks for large files, merging the chunk reports into one report),
checks the configuration's uniqueness rules itself and hands the dataset on unchanged as CSV
(but for a byte-order mark at its start, which is no data), whatever the outcome, next to the
report and the types file. An input that cannot be read as rows of text (missing, not a file, or
holding bytes that are not UTF-8) ends as "FAILED" with the reason in the report's table errors,
without a dataset.

A row is a CSV record as the validation program reads it: it ends at a line end (LF, CRLF or CR)
outside quotes, so a quoted value may hold line breaks; chunks hold whole rows, and row numbers
count rows, not lines. Blank lines are no rows. Key values are compared as typed by the
configuration. The report reaches its final path only when everything else is done.

Importing this module runs nothing but its definitions: the merge step of the chunked validation
imports it to call `merge_result`.
"""

import argparse
import codecs
import csv
import json
import math
import os
import re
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
# The report until the script has done everything else.
WORK_REPORT_PATH = "/tmp/validation-report.json"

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

# call FUNCTION ARG...: runs a function of the worker script with the arguments.
call() {
    local function=$1
    shift
    (cd "$(dirname "$worker")" \
        && python3 -c "from $(basename "$worker" .py) import $function; $function()" "$@")
}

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
# cgroup v2 shows no limit as "max", cgroup v1 as a number at or beyond the machine's memory.
machine=$(( $(sed -n 's/^MemTotal: *\([0-9]*\) kB$/\1/p' /proc/meminfo) * 1024 ))
if [ "$memory" = max ] || [ "$memory" -ge "$machine" ]; then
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
trap 'rm -f /tmp/chunk_config.json' EXIT
call write_chunk_config "$config" /tmp/chunk_config.json
mkfifo /tmp/task /tmp/result
exec 3<> /tmp/task 4<> /tmp/result

# One task line per free worker slot.
for _ in $(seq "$workers"); do
    echo "$program /tmp/chunk_config.json" >&3
done

bash /tmp/merge.sh "$report" "$types" "$worker" "$config" &
merger=$!

# Chunks of whole rows: a quoted value may hold line breaks.
# A split stopped by a failed worker (status 3) waits for the merger, which reports the failure;
# any other failure of the split stops the merger.
split=0
call split_into_chunks "$input" "$chunk_size" || split=$?
if [ "$split" -eq 3 ]; then
    wait "$merger" || :
    exit 1
elif [ "$split" -ne 0 ]; then
    kill "$merger" 2> /dev/null || :
    exit 1
fi
echo "chunk_count $(cat /tmp/chunk_count)" >&4
wait "$merger"
"""

# filter.sh <rows>, started by `split_into_chunks` once per chunk with the chunk on standard input.
FILTER_SCRIPT = r"""#!/bin/bash
# Waits for a free worker slot, stores the chunk and validates it in the background, so that the
# splitting can go on with the next chunk.
set -euo pipefail

rows=$1
read -r task <&3
if [ "$task" = error ]; then
    # A worker failed: the merger reports it.
    exit 3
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
    # The row count appears under its final name only when complete: the merger takes a chunk
    # whose row count is there as finished.
    if "$program" "$config" "$chunk" "/tmp/output_$n.json" "/tmp/types_$n" \
        && echo "$rows" > "/tmp/row_count_$n.part" \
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

# merge.sh <report> <types> <worker> <config>, reading the result queue on descriptor 4.
MERGE_SCRIPT = r"""#!/bin/bash
# Collects the chunk results, merges them in chunk order every 64 results and at the end, checks
# the table's row-count rules on the merged count, and moves the merged report and types file to
# their final paths.
set -euo pipefail

report=$1
types=$2
worker=$3
config=$4

call() {
    local function=$1
    shift
    (cd "$(dirname "$worker")" \
        && python3 -c "from $(basename "$worker" .py) import $function; $function()" "$@")
}

merge() {
    call merge_result "$1"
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
call check_table_row_counts "$config"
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


def write_chunk_config(config_path=None, target_path=None):
    """Writes the configuration the chunks are validated with: the given one without the table's
    "numRows" rules (default paths: the program arguments)."""
    if config_path is None:
        config_path, target_path = sys.argv[1], sys.argv[2]
    with open(config_path) as f:
        document = json.load(f)
    table = (document.get("config") or {}).get("table")
    if isinstance(table, dict):
        table.pop("numRows", None)
    with open(target_path, "w") as f:
        json.dump(document, f)


def check_table_row_counts(config_path=None):
    """Checks the table's "numRows" rules on the number of rows of all merged chunks and records
    a failed rule as a table error of the merged report (default path: the program argument)."""
    if config_path is None:
        config_path = sys.argv[1]
    with open(config_path) as f:
        table = (json.load(f).get("config") or {}).get("table") or {}
    num_rows = table.get("numRows") or {}
    rows = int(_read_state(MERGE_ROW_OFFSET_PATH, "0"))
    with open(MERGE_CURRENT_PATH) as f:
        merged = json.load(f)
    errors = []
    if num_rows.get("atLeast") is not None and rows < num_rows["atLeast"]:
        errors.append({"code": "TOO_FEW_ROWS", "numRows": rows, "atLeast": num_rows["atLeast"]})
    if num_rows.get("atMost") is not None and rows > num_rows["atMost"]:
        errors.append({"code": "TOO_MANY_ROWS", "numRows": rows, "atMost": num_rows["atMost"]})
    if errors:
        report = merged["report"]
        room = max(0, MAX_RECORDED_ERRORS - len(report["table"]["recordedErrors"]))
        report["table"]["recordedErrors"].extend(errors[:room])
        report["table"]["numErrorsTotal"] += len(errors)
        report["outcome"] = "FAILED"
        with open(MERGE_CURRENT_PATH, "w") as f:
            json.dump(merged, f)


def open_text(path, mode="r"):
    """A CSV file as text; bytes that are not UTF-8 pass through unchanged."""
    return open(path, mode, encoding="utf-8", errors="surrogateescape", newline="")


def read_records(lines):
    """Yields (text, fields) for every row of the CSV lines `lines` (as a file opened with
    `open_text` gives them), found as the validation program reads CSV: a row ends at a line end
    outside quotes. The text is the row's exact text, line ends included. Blank lines are no rows
    and are skipped."""
    csv.field_size_limit(sys.maxsize)
    taken = []

    def take():
        for line in lines:
            taken.append(line)
            yield line

    # The reader takes lines only until its row is complete: `taken` holds exactly that row.
    for fields in csv.reader(take()):
        text = "".join(taken)
        taken.clear()
        if fields:
            yield text, fields


def split_into_chunks(input_path=None, chunk_size=None):
    """Cuts the input into chunks of whole rows of at most `chunk_size` bytes (a longer row is a
    chunk of its own) and pipes each chunk, in order, into a run of "/tmp/filter.sh" with the
    chunk's number of rows as its argument. Blank lines are left out. Default arguments: the
    program arguments. Ends the process with the status of a failing filter."""
    if input_path is None:
        input_path, chunk_size = sys.argv[1], int(sys.argv[2])
    chunk, size = [], 0

    def pipe():
        data = "".join(chunk).encode("utf-8", "surrogateescape")
        # The filter reads and writes the task and result queues, descriptors 3 and 4.
        status = subprocess.run(
            ["bash", FILTER_SCRIPT_PATH, str(len(chunk))], input=data, pass_fds=(3, 4)
        ).returncode
        if status != 0:
            sys.exit(status)

    with open_text(input_path) as source:
        for text, _ in read_records(source):
            length = len(text.encode("utf-8", "surrogateescape"))
            if chunk and size + length > chunk_size:
                pipe()
                chunk, size = [], 0
            chunk.append(text)
            size += length
    if chunk:
        pipe()


COPY_CHUNK_BYTES = 16 * 1024 * 1024


def input_problems(input_path):
    """Why the input cannot be read as a dataset at all: none for a regular file."""
    if not os.path.exists(input_path):
        return ["Input file does not exist"]
    if not os.path.isfile(input_path):
        return ["Input is not a file"]
    return []


def not_utf8_column(fields):
    """The position of the first field holding bytes that are not UTF-8 (None if there is none)."""
    for position, field in enumerate(fields):
        try:
            field.encode("utf-8")
        except UnicodeEncodeError:
            return position
    return None


def not_utf8_problems(path):
    """The problem of a file whose rows hold bytes that are not UTF-8: how many rows, and the
    row and column of the first."""
    count, first = 0, None
    with open_text(path) as source:
        for row, (text, fields) in enumerate(read_records(source)):
            if not text.isascii() and not_utf8_column([text]) is not None:
                count += 1
                first = first or (row, not_utf8_column(fields))
    if not count:
        return ["The dataset holds bytes that are not UTF-8 text"]
    return [
        f"{count} row(s) hold bytes that are not UTF-8 text, the first in row {first[0]}, "
        f"column {first[1]}"
    ]


def copy_dataset(input_path, output_path):
    """Copies the input to the dataset's path without a byte-order mark at its start (which is no
    data), and returns the problems of an input holding bytes that are not UTF-8 (which no step
    may replace or read as text)."""
    decoder = codecs.getincrementaldecoder("utf-8")()
    utf8 = True
    with open(input_path, "rb") as source, open(output_path, "wb") as target:
        chunk = source.read(COPY_CHUNK_BYTES)
        if chunk.startswith(codecs.BOM_UTF8):
            chunk = chunk[len(codecs.BOM_UTF8) :]
        while chunk:
            if utf8:
                try:
                    decoder.decode(chunk)
                except UnicodeDecodeError:
                    utf8 = False
            target.write(chunk)
            chunk = source.read(COPY_CHUNK_BYTES)
    if utf8:
        try:
            decoder.decode(b"", final=True)
        except UnicodeDecodeError:
            utf8 = False
    return [] if utf8 else not_utf8_problems(output_path)


def unreadable_input_report(problems):
    """The report of an input that cannot be read as rows of text: "FAILED", with the reasons as
    table errors of code "DATASET_ERROR"; the validation program does not run on it."""
    for problem in problems:
        print(f"Dataset error: {problem}", flush=True)
    report = empty_report()
    table = report["report"]["table"]
    table["recordedErrors"] = [{"code": "DATASET_ERROR", "message": p} for p in problems]
    table["numErrorsTotal"] = len(problems)
    report["report"]["outcome"] = "FAILED"
    return report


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


INTEGER_PATTERN = re.compile(r"[+-]?[0-9]+")
# An infinite FLOAT written as such.
FLOAT_INFINITY = re.compile(r"\s*[+-]?inf", re.IGNORECASE)


def key_value(text, column):
    """A key value as typed by the column's format: INTEGER as an integer, FLOAT as a 32-bit float
    (NaN equal to NaN), anything else as its text; None for an empty field. A value the row
    validation refused is compared as its text."""
    if text == "":
        return None
    fmt = column.get("formatType")
    if fmt == "INTEGER" and INTEGER_PATTERN.fullmatch(text):
        return int(text)
    if fmt == "FLOAT":
        import numpy as np

        try:
            wide = float(text)
        except ValueError:
            return text
        with np.errstate(over="ignore"):
            number = float(np.float32(wide))
        if math.isinf(number) and not FLOAT_INFINITY.match(text):
            return text  # beyond the range of a 32-bit float: not converted
        return ("NaN",) if number != number else number
    return text


def find_duplicates(input_path, unique_keys, columns):
    """Every row whose key repeats an earlier row's key (the first occurrence is none); key values
    typed as the configuration's `columns` say and rows named by their position among the rows of
    the file, in one pass over it. A row lacking a key column has a null there."""
    records = [[] for _ in unique_keys]
    totals = [0] * len(unique_keys)
    seen = [set() for _ in unique_keys]
    key_columns = [key["columns"] for key in unique_keys]
    with open(input_path, encoding="utf-8-sig", errors="surrogateescape", newline="") as source:
        for row, (_, fields) in enumerate(read_records(source)):
            for number, positions in enumerate(key_columns):
                key = tuple(
                    key_value(fields[p], columns[p]) if p < len(fields) else None
                    for p in positions
                )
                if key in seen[number]:
                    totals[number] += 1
                    if len(records[number]) < NUM_ERRORS_RECORD_BY_KEY_TUPLE:
                        location = {"row": row, "columns": list(positions)}
                        records[number].append({"code": "DUPLICATE_KEY", "location": location})
                else:
                    seen[number].add(key)
    return [record for tuple_records in records for record in tuple_records], sum(totals)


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
    try:
        # The dataset handed on is the input without a byte-order mark; every step reads it.
        problems = input_problems(args.input) or copy_dataset(args.input, args.output)
        if problems:
            # No dataset: the report says why.
            if os.path.exists(args.output):
                os.remove(args.output)
            with open(WORK_REPORT_PATH, "w") as f:
                json.dump(unreadable_input_report(problems), f, indent=2)
            shutil.move(WORK_REPORT_PATH, args.report)
            return
        run_validation_pipeline(args.bin, args.config, args.output, WORK_REPORT_PATH, args.types)

        with open(args.config) as f:
            config = json.load(f)["config"]
        unique_keys = get_unique_keys(config)
        non_empty = os.path.getsize(args.output) > 0
        if non_empty and unique_keys:
            records, total = find_duplicates(args.output, unique_keys, config["columns"])
            update_report_with_duplication_check_result(WORK_REPORT_PATH, records, total)

        # The dataset is handed on whatever the report says; the check node reads its outcome.
        # The report goes out last: a step that fails before leaves none behind.
        shutil.move(WORK_REPORT_PATH, args.report)
    except BaseException:
        # Nor a dataset.
        if os.path.exists(args.output):
            os.remove(args.output)
        raise
    finally:
        if os.path.exists(WORK_REPORT_PATH):
            os.remove(WORK_REPORT_PATH)


if __name__ == "__main__":
    main()
