"""SQLite helpers: connections, logged statements, and bulk CSV import and export through the
sqlite3 command-line program."""

import logging
import os
import re
import sqlite3
import subprocess
import time

import numpy as np

from .error import MediaDcrError
from .logger import get_logger

__all__ = ["quote_identifier", "create_cursor", "attach", "detach", "execute", "create_table",
           "import_csv_file", "write_csv_file", "seed_noise", "add_noise", "no_noise",
           "create_udf_add_noise"]

# Paths and table names given to the sqlite3 program's dot-commands: only these characters, so
# that no name can end the quoted argument or add a command.
_SAFE_DOT_ARGUMENT = re.compile(r"[A-Za-z0-9_./-]+")


def quote_identifier(name):
    return '"' + name.replace('"', '""') + '"'


def _quote_literal(text):
    return "'" + text.replace("'", "''") + "'"


# Every database, attached ones included, is read through a memory map of up to this many bytes:
# the joins look rows up all over the tables, and a mapped page costs no system call to read.
MMAP_SIZE = 1 << 30


def _sorter_threads():
    """Threads that SQLite may start to help one statement sort (building an index, grouping,
    ordering) beside the thread running it: one fewer than the CPUs this process may use."""
    return max(len(os.sched_getaffinity(0)) - 1, 0)


def create_cursor(db_path, temp_store_directory):
    """Opens (creating if needed) the database without implicit transactions: every statement
    commits at once, so the sqlite3 program can work on the file between statements. Large sorts
    are spread over the process's CPUs."""
    connection = sqlite3.connect(db_path, isolation_level=None)
    cursor = connection.cursor()
    cursor.execute("PRAGMA synchronous = OFF")
    cursor.execute("PRAGMA journal_mode = OFF")
    cursor.execute(f"PRAGMA temp_store_directory = {_quote_literal(str(temp_store_directory))}")
    cursor.execute(f"PRAGMA mmap_size = {MMAP_SIZE}")
    cursor.execute(f"PRAGMA threads = {_sorter_threads()}")
    return cursor, connection


def attach(cursor, path, alias):
    execute(cursor, f"ATTACH DATABASE ? AS {quote_identifier(alias)}", (str(path),))
    cursor.execute(f"PRAGMA {quote_identifier(alias)}.mmap_size = {MMAP_SIZE}")


def detach(cursor, alias):
    execute(cursor, f"DETACH DATABASE {quote_identifier(alias)}")


def execute(cursor, statement, parameters=()):
    """Runs one statement; at DEBUG level with its query plan and duration in the log."""
    logger = get_logger()
    if not logger.isEnabledFor(logging.DEBUG):
        return cursor.execute(statement, parameters)
    plan = []
    if "PRAGMA" not in statement:
        plan = [row[-1] for row in cursor.execute("EXPLAIN QUERY PLAN " + statement, parameters)]
    start = time.perf_counter()
    result = cursor.execute(statement, parameters)
    elapsed = time.perf_counter() - start
    plan_text = "".join(f"\n  * {detail}" for detail in plan) if plan else " ---"
    logger.debug("\n".join([
        "Running query",
        "> Stmt:",
        statement,
        f"> Plan:{plan_text}:",
        f"> Time elapsed [s]: {elapsed}",
    ]))
    return result


def create_table(cursor, name, columns):
    definition = ", ".join(f"{quote_identifier(column)} {kind}" for column, kind in columns)
    execute(cursor, f"CREATE TABLE {quote_identifier(name)} ({definition})")


def _dot_argument(value):
    text = str(value)
    if not _SAFE_DOT_ARGUMENT.fullmatch(text):
        raise MediaDcrError(
            safe_message="Unsupported file or table name for the data import",
            unsafe_message=f"Unsupported file or table name for the sqlite3 program: {text!r}",
        )
    return f'"{text}"'


def _run_sqlite_program(db_file, commands, what):
    logger = get_logger()
    start = time.perf_counter()
    result = subprocess.run(
        ["sqlite3", str(db_file), "-cmd", ".mode csv", ".separator ,", *commands],
        capture_output=True, text=True,
    )
    logger.debug("%s took %.3f s", what, time.perf_counter() - start)
    if result.returncode != 0:
        raise MediaDcrError.from_sqlite_cli_result(result)
    return result


def import_csv_file(db_file, path, table_name):
    """Appends every line of the CSV file to an existing table without constraints or indexes."""
    command = f".import {_dot_argument(path)} {_dot_argument(table_name)}"
    return _run_sqlite_program(db_file, [command], f"Import of {path}")


def write_csv_file(db_file, path, query):
    """Writes the rows of the query, without a header, to a CSV file."""
    query = " ".join(query.split())
    return _run_sqlite_program(db_file, [f".output {_dot_argument(path)}", query, ".quit"],
                               f"Export to {path}")


# Noise of the insight counts. The generator is seeded once per insights computation.

_noise_generator = np.random.default_rng()


def seed_noise(seed):
    global _noise_generator
    _noise_generator = np.random.default_rng(seed)


def add_noise(value):
    """The value plus a Laplace sample (location 0, scale 10), floored at 0, rounded to an
    integer (halves to even)."""
    if value is None:
        return None
    return round(max(value + _noise_generator.laplace(0.0, 10.0), 0.0))


def no_noise(value):
    return value


def create_udf_add_noise(connection, include_noise):
    connection.create_function("add_noise", 1, add_noise if include_noise else no_noise)
