"""Match node: joins two datasets on the key columns named by a JSON-logic query and publishes
statistics about the match.

Inputs (mounted by the match container):
  /input/matching_node_config.json  {"query", "round", "epsilon", "sensitivity", "dependency_paths"}
  /input/<entry of dependency_paths> the two datasets, in order: a CSV file with a header row, or a
                                     table directory ("dataset.csv" without header, schema in "types")
Outputs under /output:
  dataset.csv, types                 the matched rows, as a table directory
  <table>_statistics.csv             exact statistics of each input (its keys and their NULLs)
  results_statistics.csv             noisy counts of the result, rounded to multiples of "round"

Only the messages of MatchNodeError are meant for the room's users: they name tables, columns and
key groups, never a value of the data. Every other failure (a missing input, a malformed query)
is an internal error, which the safe-error context reports without its details.
"""

import csv
import json
import math
import os

import numpy as np
import pandas as pd

from kelvarion_util.error import SafeError, catch_safe_error
from kelvarion_util.sql import _get_numpy_dtypes_for_table_schema, write_sql_data_to_dir

INT64_RANGE = range(-(2**63), 2**63)

INPUT_DIR = "/input"
OUTPUT_DIR = "/output"
CONFIG_PATH = INPUT_DIR + "/matching_node_config.json"
# Suffixes of the first and the second dataset's columns while they are joined.
SUFFIX_1 = "_ds1"
SUFFIX_2 = "_ds2"
ROOT_OPERATIONS = ("or", "and", "==")
CONDITION_OPERATIONS = ("and", "==")


class MatchNodeError(SafeError):
    """A failure whose message may be shown to the room's users."""

    def __init__(self, message):
        super().__init__(message)
        self.message = message


def require(condition, message):
    """Internal check. Raised explicitly, so that it also holds when asserts are compiled out."""
    if not condition:
        raise AssertionError(message)


# --- settings and query ---------------------------------------------------------------------


def read_config():
    try:
        with open(CONFIG_PATH, "rb") as source:
            config = json.load(source)
    except (OSError, ValueError):
        raise MatchNodeError("Failed to parse JSON config for Match node") from None
    require(isinstance(config, dict), "the settings are not a JSON object")
    for key in ("query", "round", "epsilon", "sensitivity", "dependency_paths"):
        require(key in config, "the settings lack " + repr(key))
    for key in ("round", "epsilon", "sensitivity"):
        value = config[key]
        require(isinstance(value, (int, float)) and not isinstance(value, bool) and value > 0,
                repr(key) + " must be a positive number")
    require(isinstance(config["dependency_paths"], list), "dependency_paths must be a list")
    return config


def operation(expression, allowed):
    """The operator and operand list of a query object such as {"==": [...]}."""
    require(isinstance(expression, dict) and len(expression) == 1,
            "a query operation is an object with exactly one key")
    (operator, operands), = expression.items()
    if operator not in allowed:
        raise MatchNodeError("Unsupported operation " + str(operator))
    require(isinstance(operands, list) and operands, "the operands of " + operator + " must be a non-empty list")
    return operator, operands


def column_of(operand):
    """The column of a {"var": "table.column"} operand: the text after the first dot, up to the
    next dot. The table part is not used."""
    require(isinstance(operand, dict) and isinstance(operand.get("var"), str),
            "an operand of == must be an object with a text member var")
    parts = operand["var"].split(".")
    require(len(parts) >= 2 and parts[1], "the operand " + repr(operand["var"]) + " names no column")
    return parts[1]


def equality(operands):
    require(len(operands) == 2, "== takes exactly two operands")
    return (column_of(operands[0]), column_of(operands[1]))


def conjunction(operands):
    """The column pairs of an "and", nested "and" conditions included."""
    pairs = []
    for condition in operands:
        operator, inner = operation(condition, CONDITION_OPERATIONS)
        pairs.extend(conjunction(inner) if operator == "and" else [equality(inner)])
    return pairs


def parse_query(query):
    """The key groups of the query, in order; each group is a list of (left, right) column pairs.
    A root "==" or "and" is one group, a root "or" one group per condition."""
    operator, operands = operation(query, ROOT_OPERATIONS)
    if operator == "==":
        return [[equality(operands)]]
    if operator == "and":
        return [conjunction(operands)]
    groups = []
    for condition in operands:
        inner_operator, inner = operation(condition, CONDITION_OPERATIONS)
        groups.append(conjunction(inner) if inner_operator == "and" else [equality(inner)])
    return groups


# --- inputs ---------------------------------------------------------------------------------


class Dataset:
    def __init__(self, entry):
        require(isinstance(entry, str), "a dependency path must be a text")
        # The entry comes from the room's node names: it must not lead out of the input directory.
        path = os.path.normpath(INPUT_DIR + "/" + entry)
        require(path.startswith(INPUT_DIR + "/"), "the input " + repr(entry) + " lies outside " + INPUT_DIR)
        require(os.path.exists(path), "the input " + repr(entry) + " does not exist")
        self.path = path
        self.name = os.path.basename(path)  # in messages, as the room names it
        self.table = self.name.lower()  # used in file and column names
        self.integer_columns = []
        if os.path.isdir(path):
            self.empty = os.path.getsize(os.path.join(path, "dataset.csv")) == 0
            self.frame = self._read_table_directory()
        else:
            self.empty = os.path.getsize(path) == 0
            # A plain file carries no schema: every column is text.
            self.frame = pd.DataFrame() if self.empty else read_text_csv(path, header=0)

    def _read_table_directory(self):
        schema = _get_numpy_dtypes_for_table_schema(os.path.join(self.path, "types"))
        names = [name for name, _ in schema]
        if self.empty:
            frame = pd.DataFrame({name: pd.Series([], dtype=object) for name in names})
        else:
            frame = read_text_csv(os.path.join(self.path, "dataset.csv"), header=None, names=names)
        for name, dtype in schema:
            if pd.api.types.is_integer_dtype(dtype):
                # Nullable integers, so that empty values stay missing.
                frame[name] = pd.array([self._integer(name, text) for text in frame[name]],
                                       dtype="Int64")
                self.integer_columns.append(name)
        return frame

    def _integer(self, column, text):
        if text == "":
            return None
        try:
            value = int(text)
        except ValueError:
            raise MatchNodeError("Table " + self.name + ", column " + column
                                 + " holds a value that is not an integer") from None
        if value not in INT64_RANGE:
            raise MatchNodeError("Table " + self.name + ", column " + column
                                 + " holds a value outside the 64-bit integer range")
        return value


def read_text_csv(path, **options):
    """Every value as text; an empty field is the empty text."""
    return pd.read_csv(path, dtype=str, keep_default_na=False, na_filter=False, **options)


def key_texts(frame, columns):
    """The key columns of `frame` as texts, one column per key column in order, None where the
    value is missing (empty text or NULL)."""
    parts = {}
    for position, column in enumerate(columns):
        series = frame[column]
        parts[position] = [None if pd.isna(value) or value == "" else str(value)
                           for value in series.astype(object)]
    return pd.DataFrame(parts, index=frame.index, dtype=object)


def distinct(items):
    return list(dict.fromkeys(items))


# --- checks and statistics ------------------------------------------------------------------


def check_unique_keys(dataset, groups):
    for columns in groups:
        described = "Table " + dataset.name + ", Group (" + ",".join(columns) + ")"
        if dataset.empty:
            # An empty file has not even a header row: no key, whatever columns it should have.
            raise MatchNodeError(described + " has no unique values")
        keys = key_texts(dataset.frame, columns)
        complete = keys[keys.notna().all(axis=1)]
        if len(complete) == 0:
            raise MatchNodeError(described + " has no unique values")
        if len(complete.drop_duplicates()) < len(complete):
            raise MatchNodeError(described + " included non-unique values.")


def write_csv(path, rows):
    with open(path, "w", newline="") as target:
        csv.writer(target, lineterminator="\n").writerows(rows)


def write_input_statistics(dataset, columns, groups):
    rows = [["", "Number of rows", len(dataset.frame)]]
    for column in columns:
        present = key_texts(dataset.frame, [column])[0].dropna()
        rows.append([column, "Number of unique keys", present.nunique()])
        rows.append([column, "Number of keys without NULLs", len(present)])
    for number, group in enumerate(groups, start=1):
        complete = key_texts(dataset.frame, group).notna().all(axis=1).sum()
        rows.append(["Compound Key " + str(number) + " (" + ",".join(group) + ")",
                     "Number of compound keys without NULLs", int(complete)])
    write_csv(os.path.join(OUTPUT_DIR, dataset.table + "_statistics.csv"), rows)


class Noise:
    """Two-sided geometric noise, then rounding to a multiple of `round` (halves to even)."""

    def __init__(self, config):
        self.round = config["round"]
        self.p = 1 - math.exp(-config["epsilon"] / config["sensitivity"])
        self.rng = np.random.default_rng()

    def __call__(self, value):
        noise = int(self.rng.geometric(self.p)) - int(self.rng.geometric(self.p))
        return int(round((value + noise) / self.round) * self.round)


# --- join -----------------------------------------------------------------------------------


def suffixed(frame, suffix):
    return frame.rename(columns={column: column + suffix for column in frame.columns})


def join_group(side_1, side_2, pairs):
    """Inner join of the rows of both sides whose keys are complete, on the group's column pairs.
    Returns the matched rows and the rows of each side left for later groups (those without a
    partner and those with a missing key value)."""
    keys_1 = key_texts(side_1, [left + SUFFIX_1 for left, _ in pairs])
    keys_2 = key_texts(side_2, [right + SUFFIX_2 for _, right in pairs])
    key_names = ["__key_" + str(position) for position in range(len(pairs))]
    keys_1.columns = keys_2.columns = key_names
    candidates_1 = keys_1[keys_1.notna().all(axis=1)].assign(__row_1=lambda keys: keys.index)
    candidates_2 = keys_2[keys_2.notna().all(axis=1)].assign(__row_2=lambda keys: keys.index)
    # Keys are unique on each side (checked beforehand), so the join pairs rows one to one.
    pairs_found = candidates_1.merge(candidates_2, on=key_names, how="inner")
    rows_1 = list(pairs_found["__row_1"])
    rows_2 = list(pairs_found["__row_2"])
    matched = pd.concat([side_1.loc[rows_1].reset_index(drop=True),
                         side_2.loc[rows_2].reset_index(drop=True)], axis=1)
    return matched, side_1.drop(index=rows_1), side_2.drop(index=rows_2)


def condition_text(pairs):
    return " AND ".join(left + "=" + right for left, right in pairs)


def waterfall(dataset_1, dataset_2, groups):
    """Runs the groups in order, each on the rows that the groups before it left unmatched.
    Returns the stacked matches and, per group, its condition and number of matched rows."""
    side_1 = suffixed(dataset_1.frame.reset_index(drop=True), SUFFIX_1)
    side_2 = suffixed(dataset_2.frame.reset_index(drop=True), SUFFIX_2)
    empty = pd.concat([side_1.iloc[0:0], side_2.iloc[0:0]], axis=1)
    matches, joins = [empty], []
    for pairs in groups:
        matched, side_1, side_2 = join_group(side_1, side_2, pairs)
        matches.append(matched)
        joins.append((condition_text(pairs), len(matched)))
    return pd.concat(matches, ignore_index=True), joins


# --- result ---------------------------------------------------------------------------------


def output_names(dataset_1, dataset_2):
    """Joined column -> result column: a name that occurs in both inputs gets "_" and its side's
    table name appended; the others keep their name. Two columns that would end with one name
    (a column "id_b" of one table beside the renamed "id" of table "b") are a user error."""
    columns_1 = list(dataset_1.frame.columns)
    columns_2 = list(dataset_2.frame.columns)
    names, sources = {}, {}
    for columns, other, suffix, dataset in ((columns_1, columns_2, SUFFIX_1, dataset_1),
                                            (columns_2, columns_1, SUFFIX_2, dataset_2)):
        for column in columns:
            name = column + "_" + dataset.table if column in other else column
            source = "column " + column + " of table " + dataset.name
            if name in sources:
                raise MatchNodeError("The result would have two columns named " + name + " ("
                                     + sources[name] + " and " + source + "): rename one of them")
            names[column + suffix] = name
            sources[name] = source
    return names


def plain_integers(frame, columns):
    """Integer columns as plain 64-bit integers, missing values as 0."""
    for column in columns:
        frame[column] = frame[column].fillna(0).astype("int64")
    return frame


def integer_columns(dataset_1, dataset_2):
    return ([column + SUFFIX_1 for column in dataset_1.integer_columns] +
            [column + SUFFIX_2 for column in dataset_2.integer_columns])


def write_schema_only(dataset_1, dataset_2, names):
    """The result's columns with no rows, and an empty "dataset.csv"."""
    side_1 = suffixed(dataset_1.frame.iloc[0:0], SUFFIX_1)
    side_2 = suffixed(dataset_2.frame.iloc[0:0], SUFFIX_2)
    schema = plain_integers(pd.concat([side_1, side_2], axis=1), integer_columns(dataset_1, dataset_2))
    write_sql_data_to_dir(schema.rename(columns=names), OUTPUT_DIR)
    open(os.path.join(OUTPUT_DIR, "dataset.csv"), "a").close()


def main():
    config = read_config()
    entries = config["dependency_paths"]
    require(len(entries) == 2, "a match node takes exactly two inputs, got " + str(len(entries)))
    dataset_1, dataset_2 = Dataset(entries[0]), Dataset(entries[1])
    # Both inputs name their own statistics file and result columns.
    require(dataset_1.table != dataset_2.table,
            "both inputs have the table name " + repr(dataset_1.table))
    # Checked before anything is written: the result's column names are known from the inputs.
    names = output_names(dataset_1, dataset_2)
    os.makedirs(OUTPUT_DIR, exist_ok=True)

    if dataset_1.empty and dataset_2.empty:
        write_schema_only(dataset_1, dataset_2, names)
        return

    groups = parse_query(config["query"])
    left_columns = distinct(left for pairs in groups for left, _ in pairs)
    right_columns = distinct(right for pairs in groups for _, right in pairs)
    for dataset, columns in ((dataset_1, left_columns), (dataset_2, right_columns)):
        missing = [column for column in columns if column not in dataset.frame.columns]
        if missing and not dataset.empty:
            raise MatchNodeError(
                "Table " + dataset.name + " has no column " + ", ".join(missing)
                + ": in each == the first operand names a column of table " + dataset_1.name
                + " and the second operand a column of table " + dataset_2.name)
    left_groups = distinct(tuple(left for left, _ in pairs) for pairs in groups)
    right_groups = distinct(tuple(right for _, right in pairs) for pairs in groups)

    check_unique_keys(dataset_1, left_groups)
    check_unique_keys(dataset_2, right_groups)
    write_input_statistics(dataset_1, left_columns, left_groups)
    write_input_statistics(dataset_2, right_columns, right_groups)

    joined, joins = waterfall(dataset_1, dataset_2, groups)
    result = plain_integers(joined, integer_columns(dataset_1, dataset_2))
    write_sql_data_to_dir(result.rename(columns=names), OUTPUT_DIR)

    noisy = Noise(config)
    rows = [["", "Approx. number of rows", noisy(len(result))]]
    for number, (condition, count) in enumerate(joins, start=1):
        rows.append(["Group " + str(number) + " (" + condition + ")",
                     "Approx. number of result rows matched by this condition", noisy(count)])
    write_csv(os.path.join(OUTPUT_DIR, "results_statistics.csv"), rows)


if __name__ == "__main__":
    with catch_safe_error():
        main()
