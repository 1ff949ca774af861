"""Validation of a tabular dataset inside the enclave (validation nodes of data-science rooms and
data labs).

The script numbers the rows of the raw dataset, lets the row-level validation program check them
against the validation configuration (in parallel chunks for large files, merging the chunk reports
into one report), checks the configuration's uniqueness rules itself with Spark and writes the
validated dataset as CSV, or as Parquet with Spark, next to the report and the types file, whatever
the outcome of the row validation.

A row is a CSV record as the validation program reads it: it ends at a line end (LF, CRLF or CR)
outside quotes, so a quoted value may hold line breaks. Every step (numbering, chunking, reading
the rows for the uniqueness check and the Parquet output) finds rows the same way, blank lines are
no rows, and a byte-order mark at the start is no data. The report reaches its final path only when
everything else is done: a step that fails leaves no report behind, and a dataset that cannot be
written as validated ends as "FAILED" with the reason in the report's table errors, as does an
input that cannot be read as rows of text (missing, not a file, or holding bytes that are not
UTF-8, which are never replaced), without a dataset.

Importing this module runs nothing but its definitions: the merge step of the chunked validation
imports it to call `merge_result`.
"""

import argparse
import csv
import itertools
import json
import os
import shutil
import subprocess
import sys
import time

# The validation program prints a backtrace when it aborts.
os.environ["RUST_BACKTRACE"] = "1"

NUM_ERRORS_RECORD_BY_KEY_TUPLE = 10
ROW_NUM_COLUMN = "row_nr"

CHUNK_SIZE_BYTES = 64 * 1024 * 1024
MAX_RECORDED_ERRORS = 499

SCRATCH_DIR = "/scratch"
NUMBERED_DATASET_PATH = "/scratch/dataset.csv"
# The rows as JSON lines of texts (null for an empty field) with their numbers, read as the
# validation program reads them; Spark reads the rows from it.
ROWS_PATH = "/scratch/rows.jsonl"
# The report until the script has done everything else.
WORK_REPORT_PATH = "/tmp/validation-report.json"
# The configuration the chunks are validated with: without the table's row-count rules, which
# hold for the whole dataset and are checked once on the merged count.
CHUNK_CONFIG_PATH = "/tmp/chunk_config.json"

RUN_SCRIPT_PATH = "/tmp/run.sh"
FILTER_SCRIPT_PATH = "/tmp/filter.sh"
MERGE_SCRIPT_PATH = "/tmp/merge.sh"
MERGE_LOW_WATERMARK_PATH = "/tmp/merge_low_watermark"
MERGE_ROW_OFFSET_PATH = "/tmp/merge_row_offset"
MERGE_CURRENT_PATH = "/tmp/merge_current"
MERGE_TYPES_PATH = "/tmp/merge_types"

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

# call FUNCTION ARG...: runs a function of the worker script with the arguments.
call() {
    local function=$1
    shift
    (cd "$(dirname "$worker")" \
        && python3 -c "from $(basename "$worker" .py) import $function; $function()" "$@")
}

if [ "$(stat -c %s "$input")" -lt "$chunk_size" ]; then
    trap 'rm -f "$input.temp"' EXIT
    call remove_line_numbers_from_file_and_write_file "$input" "$input.temp"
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

# filter.sh <rows>, started by `split_into_chunks` once per chunk with the chunk (its row numbers
# already removed) on standard input.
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


def without_number(text):
    return text[text.index(",") + 1 :]


def split_into_chunks(numbered_path=None, chunk_size=None):
    """Cuts the numbered copy into chunks of whole rows of at most `chunk_size` bytes (a longer
    row is a chunk of its own) and pipes each chunk, in order and without its row numbers, into a
    run of "/tmp/filter.sh" with the chunk's number of rows as its argument. Default arguments:
    the program arguments. Ends the process with the status of a failing filter."""
    if numbered_path is None:
        numbered_path, chunk_size = sys.argv[1], int(sys.argv[2])
    chunk, size = [], 0

    def pipe():
        data = "".join(chunk).encode("utf-8", "surrogateescape")
        # The filter reads and writes the task and result queues, descriptors 3 and 4.
        status = subprocess.run(
            ["bash", FILTER_SCRIPT_PATH, str(len(chunk))], input=data, pass_fds=(3, 4)
        ).returncode
        if status != 0:
            sys.exit(status)

    with open_text(numbered_path) as source:
        for text, _ in read_records(source):
            length = len(text.encode("utf-8", "surrogateescape"))
            if chunk and size + length > chunk_size:
                pipe()
                chunk, size = [], 0
            chunk.append(without_number(text))
            size += length
    if chunk:
        pipe()


def minutes_since(start):
    return (time.time() - start) / 60


def field_names(config):
    """The dataset's column names: a column's own name, or for a column without one "c<position>"
    with underscores added until it names no other column (a generated name never collides with a
    given one)."""
    taken = {column.get("name") for column in config["columns"] if column.get("name")}
    names = []
    for position, column in enumerate(config["columns"]):
        name = column.get("name")
        if not name:
            name = f"c{position}"
            while name in taken:
                name += "_"
            taken.add(name)
        names.append(name)
    return names


def create_spark_schema_from_validation_config(config):
    from pyspark.sql import types as T

    types = {"INTEGER": T.IntegerType(), "FLOAT": T.FloatType()}
    names = field_names(config)
    return T.StructType(
        [
            T.StructField(
                names[position],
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


def not_utf8_problem(count, row, column):
    return (
        f"{count} row(s) hold bytes that are not UTF-8 text, the first in row {row}, "
        f"column {column}"
    )


def add_line_numbers(input_path, output_path, problems=None):
    """Writes the input with its 0-based row number and a comma in front of every row, and
    returns the number of rows. Rows keep their exact text; blank lines and a byte-order mark at
    the start are left out. Rows holding bytes that are not UTF-8 (which no step may replace or
    read as text) are counted, and the problem appended to `problems`."""
    start = time.time()
    rows = 0
    not_utf8, first_not_utf8 = 0, None
    try:
        with open_text(input_path) as source, open_text(output_path, "w") as target:
            lines = iter(source)
            first = next(lines, "")
            if first.startswith("\ufeff"):
                first = first[1:]
            for rows, (text, fields) in enumerate(read_records(itertools.chain([first], lines)), 1):
                if not text.isascii() and not_utf8_column([text]) is not None:
                    not_utf8 += 1
                    first_not_utf8 = first_not_utf8 or (rows - 1, not_utf8_column(fields))
                target.write(f"{rows - 1},")
                target.write(text)
    except (OSError, csv.Error) as error:
        print(f"Cannot number the rows: {error}", file=sys.stderr, flush=True)
        rows = None
    print(f"Initial copy took {minutes_since(start)} min", flush=True)
    if rows is None:
        raise RuntimeError("Failed to add line numbers")
    if not_utf8 and problems is not None:
        problems.append(not_utf8_problem(not_utf8, *first_not_utf8))
    return rows


def remove_line_numbers_from_file_and_write_file(numbered_path=None, output_path=None):
    """Writes the numbered copy without its row numbers (default paths: the program arguments)."""
    if numbered_path is None:
        numbered_path, output_path = sys.argv[1], sys.argv[2]
    try:
        with open_text(numbered_path) as source, open_text(output_path, "w") as target:
            for text, _ in read_records(source):
                target.write(without_number(text))
    except (OSError, csv.Error) as error:
        print(f"Cannot remove the row numbers: {error}", file=sys.stderr, flush=True)
        raise RuntimeError("Failed to remove line numbers") from None


def write_rows(numbered_path, rows_path, num_columns):
    """Writes the rows of the numbered copy to `rows_path` as JSON lines, each a list of texts: the
    row number and one text per configured column, null for an empty field. A row with another
    number of fields (one the row validation rejected) is cut or filled with nulls to the
    configured columns."""
    with open_text(numbered_path) as source, open(rows_path, "w") as target:
        for _, fields in read_records(source):
            values = [fields[0]]
            for position in range(num_columns):
                value = fields[position + 1] if position + 1 < len(fields) else ""
                values.append(value if value != "" else None)
            target.write(json.dumps(values) + "\n")


def read_rows_spark(spark, rows_path, num_columns):
    from pyspark.sql import functions as F
    from pyspark.sql import types as T

    values = F.from_json(F.col("value"), T.ArrayType(T.StringType())).alias("values")
    rows = spark.read.text(rows_path).select(values)
    return rows.select(
        F.col("values")[0].cast("int").alias(ROW_NUM_COLUMN),
        *[F.col("values")[position + 1].alias(f"_{position}") for position in range(num_columns)],
    )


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


def duplicate_records(row_numbers, columns):
    return [
        {"code": "DUPLICATE_KEY", "location": {"row": int(row), "columns": list(columns)}}
        for row in row_numbers
    ]


# The numeric values that are converted to their column's type; a value of a numeric column
# outside them (one the row validation should have refused) fails the report.
INTEGER_PATTERN = r"^[+-]?[0-9]+$"
FLOAT_BLANKS = r"[ \t\n\x0B\f\r]"
FLOAT_PATTERN = (
    rf"^{FLOAT_BLANKS}*([+-]?(([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?"
    rf"|[iI][nN][fF]([iI][nN][iI][tT][yY])?)|[nN][aA][nN]){FLOAT_BLANKS}*$"
)
FLOAT_TRIM = rf"^{FLOAT_BLANKS}+|{FLOAT_BLANKS}+$"
# An infinite FLOAT written as such; any other value that comes out infinite lies beyond the range
# of a 32-bit float and does not convert.
FLOAT_INFINITY = rf"^{FLOAT_BLANKS}*[+-]?[iI][nN][fF]"
INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1


def conversion_problem(config, names, position, failed, first_row):
    column = config["columns"][position]
    return (
        f"{failed} value(s) of column {position} ({names[position]}), the first in "
        f"row {first_row}, cannot be stored as {column.get('formatType')}"
    )


def parquet_name_problems(config):
    """Parquet cannot hold two columns of one name."""
    first = {}
    problems = []
    for position, name in enumerate(field_names(config)):
        if name in first:
            problems.append(
                f"Columns {first[name]} and {position} are both named '{name}': a Parquet dataset "
                "cannot hold both"
            )
        first.setdefault(name, position)
    return problems


def convert_rows_spark(rows, config, positions):
    """The rows frame with every column converted to its type (named by position as in the rows
    file) and the problems of values at `positions` that cannot be converted."""
    from pyspark.sql import functions as F

    columns = [F.col(ROW_NUM_COLUMN)]
    failures = []
    positions = set(positions)
    for position, column in enumerate(config["columns"]):
        value = F.col(f"_{position}")
        fmt = column.get("formatType")
        if fmt == "INTEGER":
            result = F.when(value.rlike(INTEGER_PATTERN), value.cast("int"))
        elif fmt == "FLOAT":
            text = F.regexp_replace(value, FLOAT_TRIM, "")
            single = text.cast("double").cast("float")
            beyond = (F.abs(single) == F.lit(float("inf"))) & ~value.rlike(FLOAT_INFINITY)
            result = F.when(value.rlike(FLOAT_PATTERN) & ~beyond, single)
        else:
            result = value
        columns.append(result.alias(f"_{position}"))
        if position in positions and fmt in ("INTEGER", "FLOAT"):
            failures.append((position, value.isNotNull() & result.isNull()))
    df = rows.select(*columns)
    if not failures:
        return df, []
    aggregates = []
    for position, failed in failures:
        aggregates.append(F.sum(F.when(failed, 1).otherwise(0)).alias(f"n{position}"))
        aggregates.append(F.min(F.when(failed, F.col(ROW_NUM_COLUMN))).alias(f"r{position}"))
    counts = rows.agg(*aggregates).first()
    names = field_names(config)
    problems = [
        conversion_problem(config, names, position, counts[f"n{position}"], counts[f"r{position}"])
        for position, _ in failures
        if counts[f"n{position}"]
    ]
    return df, problems


def find_duplicates(df, unique_keys):
    """Every row whose key repeats, first occurrence included; values compared as typed by the
    configuration and rows named by their row number."""
    from pyspark.sql import Window
    from pyspark.sql import functions as F

    start = time.time()
    records = []
    total = 0
    for key in unique_keys:
        columns = key["columns"]
        # Only the row numbers and the key's columns: a plan over every column of a wide table
        # costs more than the data.
        keyed = df.select(ROW_NUM_COLUMN, *[f"_{position}" for position in columns])
        window = Window.partitionBy(*[F.col(f"_{position}") for position in columns])
        duplicates = (
            keyed.withColumn("__key_count", F.count(F.lit(1)).over(window))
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


def load_report(report_path):
    with open(report_path) as f:
        return json.load(f)


def store_report(report_path, report):
    with open(report_path, "w") as f:
        json.dump(report, f, indent=2)


def update_report_with_duplication_check_result(report_path, records, total):
    report = load_report(report_path)
    report["report"]["uniqueness"] = {"recordedErrors": records, "numErrorsTotal": total}
    if total > 0:
        report["report"]["outcome"] = "FAILED"
    store_report(report_path, report)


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


def record_dataset_problems(report_path, problems):
    """Marks the report "FAILED" with the reasons why the dataset cannot be read or written as
    validated, as table errors of code "DATASET_ERROR"."""
    for problem in problems:
        print(f"Dataset error: {problem}", flush=True)
    report = load_report(report_path)
    table = report["report"]["table"]
    table["recordedErrors"] += [{"code": "DATASET_ERROR", "message": p} for p in problems]
    table["numErrorsTotal"] += len(problems)
    report["report"]["outcome"] = "FAILED"
    store_report(report_path, report)


def needed_positions(config, unique_keys, write_parquet):
    """The columns that must be typed: all for Parquet, the key columns for the uniqueness check."""
    if write_parquet:
        return list(range(len(config["columns"])))
    return sorted({position for key in unique_keys for position in key["columns"]})


def write_parquet_spark(df, config, output_path):
    names = create_spark_schema_from_validation_config(config).names
    df.drop(ROW_NUM_COLUMN).toDF(*names).write.parquet(output_path)


def configure_spark(spark):
    # Column names are data: "ID" and "id" are two columns. Values that cannot be converted
    # become null (and are then reported) instead of aborting the job.
    spark.conf.set("spark.sql.caseSensitive", "true")
    spark.conf.set("spark.sql.ansi.enabled", "false")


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


def timed(message, start):
    print(f"{message} took {minutes_since(start)} min", flush=True)


def validate_uniqueness_and_write(args, config, unique_keys, write_parquet):
    """Checks the uniqueness rules (if any) and writes the dataset, on Spark. A value that cannot
    be converted to its column's type fails the report; the CSV dataset is written all the same,
    the Parquet dataset is not."""
    from kelvarion_util.spark import spark_session

    with spark_session(
        SCRATCH_DIR, name="Validation", input_files=[NUMBERED_DATASET_PATH]
    ) as spark:
        configure_spark(spark)
        rows = read_rows_spark(spark, ROWS_PATH, len(config["columns"]))
        positions = needed_positions(config, unique_keys, write_parquet)
        df, problems = convert_rows_spark(rows, config, positions)
        if problems:
            record_dataset_problems(WORK_REPORT_PATH, problems)
            if not write_parquet:
                remove_line_numbers_from_file_and_write_file(NUMBERED_DATASET_PATH, args.output)
            return
        if unique_keys:
            # The duplicate check and the dataset writing share one read of the data.
            start = time.time()
            df = df.cache()
            df.count()
            timed("Persisting DF", start)
            records, total = find_duplicates(df, unique_keys)
            update_report_with_duplication_check_result(WORK_REPORT_PATH, records, total)
        start = time.time()
        if write_parquet:
            write_parquet_spark(df, config, args.output)
        else:
            remove_line_numbers_from_file_and_write_file(NUMBERED_DATASET_PATH, args.output)
        if unique_keys:
            timed("Writing out file", start)
            df.unpersist()


def write_empty_parquet_dataset(config, output_path):
    from kelvarion_util.spark import spark_session

    with spark_session(SCRATCH_DIR, name="Validation") as spark:
        schema = create_spark_schema_from_validation_config(config)
        spark.createDataFrame([], schema).write.parquet(output_path)


def main():
    args = parse_args()
    write_pipeline_scripts()

    try:
        problems = input_problems(args.input)
        rows = 0 if problems else add_line_numbers(args.input, NUMBERED_DATASET_PATH, problems)
        if problems:
            # No dataset: the report says why.
            store_report(WORK_REPORT_PATH, unreadable_input_report(problems))
            shutil.move(WORK_REPORT_PATH, args.report)
            return
        run_validation_pipeline(
            args.bin, args.config, NUMBERED_DATASET_PATH, WORK_REPORT_PATH, args.types
        )
        # The dataset is written whatever the row validation found; the check node reads the
        # report's outcome.
        write_parquet = args.output.endswith(".parquet")
        with open(args.config) as f:
            config = json.load(f)["config"]
        unique_keys = get_unique_keys(config)

        problems = parquet_name_problems(config) if write_parquet else []
        if problems:
            record_dataset_problems(WORK_REPORT_PATH, problems)
        elif rows and (unique_keys or write_parquet):
            write_rows(NUMBERED_DATASET_PATH, ROWS_PATH, len(config["columns"]))
            validate_uniqueness_and_write(args, config, unique_keys, write_parquet)
        elif write_parquet:
            # Downstream nodes need a dataset file even for the empty input of a dry run (or
            # one of blank lines only).
            write_empty_parquet_dataset(config, args.output)
        else:
            remove_line_numbers_from_file_and_write_file(NUMBERED_DATASET_PATH, args.output)
        # The report goes out last: a step that fails before leaves none behind.
        shutil.move(WORK_REPORT_PATH, args.report)
    finally:
        for path in (NUMBERED_DATASET_PATH, ROWS_PATH, WORK_REPORT_PATH):
            if os.path.exists(path):
                os.remove(path)


if __name__ == "__main__":
    main()
