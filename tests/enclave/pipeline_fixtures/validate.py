#!/usr/bin/env python3
"""Stand-in for the row-level validation program "/bin/validate" of the Python worker's image.

    validate CONFIG DATA REPORT TYPES

Reads the validation configuration ({"version": "v0", "config": {...}}) and a CSV file without a
header line whose columns are those of the configuration, checks every row against the column
rules and the table against its emptiness and row-count rules (uniqueness is left to the caller),
writes the validation report and a types file, and exits with status 0 whatever the outcome. It
exits with status 1 when it cannot validate (unreadable configuration or data). Blank lines are no
rows. Rows are counted from 0 within DATA.

The report records every error; besides the members of the report contract it carries the member
"numRowsTotal", which a merged report does not keep. The types file names the column types and the
number of rows validated. When VALIDATE_CALL_LOG is set, the DATA path of every call is appended to
that file.
"""

import csv
import json
import os
import re
import sys

INT32 = range(-(2**31), 2**31)
PATTERNS = {
    "INTEGER": re.compile(r"[+-]?[0-9]+"),
    "EMAIL": re.compile(r"[^@\s]+@[^@\s]+\.[^@\s]+"),
    "DATE_ISO8601": re.compile(r"[0-9]{4}-[0-9]{2}-[0-9]{2}"),
    "PHONE_NUMBER_E164": re.compile(r"\+[1-9][0-9]{1,14}"),
    "HASH_SHA256_HEX": re.compile(r"[0-9a-f]{64}"),
}


def cell_error(value, rule):
    if value == "":
        return None if rule.get("allowNull", True) else "NULL_VALUE"
    fmt = rule.get("formatType", "STRING")
    if fmt == "FLOAT":
        try:
            number = float(value)
        except ValueError:
            return "INVALID_FORMAT"
    elif fmt in PATTERNS:
        if not PATTERNS[fmt].fullmatch(value):
            return "INVALID_FORMAT"
        if fmt != "INTEGER":
            return None
        number = int(value)
        if number not in INT32:
            return "INVALID_FORMAT"
    else:
        return None
    bounds = rule.get("inRange") or {}
    checks = (
        ("greaterThanEquals", lambda b: number >= b),
        ("greaterThan", lambda b: number > b),
        ("lessThan", lambda b: number < b),
        ("lessThanEquals", lambda b: number <= b),
    )
    if any(bounds.get(key) is not None and not holds(bounds[key]) for key, holds in checks):
        return "OUT_OF_RANGE"
    return None


def validate(config, rows):
    columns = config["columns"]
    cells = [{"column": i, "recordedErrors": [], "numErrorsTotal": 0} for i in range(len(columns))]
    schema = {"recordedErrors": [], "numErrorsTotal": 0}
    invalid_rows = 0
    count = 0
    for row in rows:
        if not row:
            continue
        number = count
        count += 1
        if len(row) != len(columns):
            schema["recordedErrors"].append(
                {"code": "WRONG_NUMBER_OF_COLUMNS", "row": number, "numColumns": len(row)}
            )
            schema["numErrorsTotal"] += 1
            invalid_rows += 1
            continue
        valid = True
        for position, (value, rule) in enumerate(zip(row, columns)):
            code = cell_error(value, rule)
            if code:
                entry = cells[position]
                entry["recordedErrors"].append(
                    {"code": code, "location": {"row": number, "column": position}, "value": value}
                )
                entry["numErrorsTotal"] += 1
                valid = False
        invalid_rows += not valid

    table = {"recordedErrors": [], "numErrorsTotal": 0}
    rules = config.get("table") or {}
    num_rows = rules.get("numRows") or {}
    if rules.get("allowEmpty") is False and count == 0:
        table["recordedErrors"].append({"code": "EMPTY_TABLE"})
    if num_rows.get("atLeast") is not None and count < num_rows["atLeast"]:
        table["recordedErrors"].append({"code": "TOO_FEW_ROWS", "numRows": count})
    if num_rows.get("atMost") is not None and count > num_rows["atMost"]:
        table["recordedErrors"].append({"code": "TOO_MANY_ROWS", "numRows": count})
    table["numErrorsTotal"] = len(table["recordedErrors"])

    failed = invalid_rows or table["numErrorsTotal"]
    report = {
        "columns": cells,
        "schema": schema,
        "table": table,
        "outcome": "FAILED" if failed else "PASSED",
        "numInvalidRowsTotal": invalid_rows,
        "numRowsTotal": count,
    }
    return {"version": "v0", "report": report}, count


def main():
    if len(sys.argv) != 5:
        print("usage: validate CONFIG DATA REPORT TYPES", file=sys.stderr)
        return 2
    config_path, data_path, report_path, types_path = sys.argv[1:]
    if os.environ.get("VALIDATE_CALL_LOG"):
        with open(os.environ["VALIDATE_CALL_LOG"], "a") as log:
            log.write(data_path + "\n")
    try:
        with open(config_path) as f:
            config = json.load(f)["config"]
        with open(data_path, newline="") as f:
            report, count = validate(config, csv.reader(f))
    except (OSError, ValueError, KeyError, TypeError, csv.Error) as error:
        print(f"validate: cannot validate: {error}", file=sys.stderr)
        return 1
    with open(report_path, "w") as f:
        json.dump(report, f)
    with open(types_path, "w") as f:
        types = [rule.get("formatType", "STRING") for rule in config["columns"]]
        json.dump({"columns": types, "numRows": count}, f)
    return 0


if __name__ == "__main__":
    sys.exit(main())
