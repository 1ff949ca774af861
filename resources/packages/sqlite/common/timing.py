"""Timed blocks and the timer report "timer_report.csv".

Every `Timer` of the process is registered under its full scope (the scopes of its enclosing
timers joined by "/"); the report lists one row per finished execution, grouped by full scope in
order of the first creation of each scope.
"""

import csv
import functools
import json
import os
import sys
import time

REPORT_NAME = "timer_report.csv"
REPORT_COLUMNS = ["scope", "start_ts", "end_ts", "total_seconds", "nr", "error", "tags"]

_registry = {}


class Timer:
    def __init__(self, scope, parent=None, tags=None):
        self.scope = scope
        self.parent = parent
        self.tags = dict(tags) if tags else None
        self.full_scope = f"{parent.full_scope}/{scope}" if parent is not None else scope
        executions = _registry.setdefault(self.full_scope, [])
        self.nr = len(executions)
        executions.append(self)
        self.start_ts = None
        self.end_ts = None
        self.total_seconds = None
        self.error = False

    def nested(self, scope, parent=None, tags=None):
        return Timer(scope, parent if parent is not None else self, tags)

    def __enter__(self):
        self.start_ts = time.time()
        return self

    def __exit__(self, exc_type, exc, traceback):
        self.end_ts = time.time()
        self.total_seconds = self.end_ts - self.start_ts
        self.error = exc_type is not None
        return False


def timer(scope=None, parent=None, tags=None):
    """A new registered timer; without a scope it is named after the calling function."""
    if scope is None:
        scope = sys._getframe(1).f_code.co_name
    return Timer(scope, parent, tags)


def timed(scope):
    """Runs the function inside a timer of `scope`, passed to it as the keyword "timer_ref"."""

    def decorate(function):
        @functools.wraps(function)
        def wrapper(*args, **kwargs):
            with Timer(scope) as timer_ref:
                return function(*args, timer_ref=timer_ref, **kwargs)

        return wrapper

    return decorate


def report_rows():
    rows = []
    for full_scope, executions in _registry.items():
        for execution in executions:
            if execution.end_ts is None:
                continue
            rows.append({
                "scope": full_scope,
                "start_ts": execution.start_ts,
                "end_ts": execution.end_ts,
                "total_seconds": execution.total_seconds,
                "nr": execution.nr,
                "error": execution.error,
                "tags": json.dumps(execution.tags) if execution.tags else "",
            })
    return rows


def write_timer_report(output_dir):
    with open(os.path.join(output_dir, REPORT_NAME), "w", newline="") as target:
        writer = csv.DictWriter(target, fieldnames=REPORT_COLUMNS)
        writer.writeheader()
        writer.writerows(report_rows())


def with_timer_report(function):
    """Writes the timer report into the call's "output_dir" (by keyword, else the first positional
    argument) once the function has returned normally."""

    @functools.wraps(function)
    def wrapper(*args, **kwargs):
        result = function(*args, **kwargs)
        write_timer_report(kwargs["output_dir"] if "output_dir" in kwargs else args[0])
        return result

    return wrapper


# Comparing two reports (for developers).

def read_report(path):
    with open(path, newline="") as source:
        return list(csv.DictReader(source))


def seconds_per_scope(rows):
    totals = {}
    for row in rows:
        totals[row["scope"]] = totals.get(row["scope"], 0.0) + float(row["total_seconds"])
    return totals


def compare_reports(baseline_path, candidate_path):
    """Per scope of both reports: (baseline seconds, candidate seconds, difference in percent)."""
    baseline = seconds_per_scope(read_report(baseline_path))
    candidate = seconds_per_scope(read_report(candidate_path))
    result = {}
    for scope in baseline:
        if scope in candidate:
            before, after = baseline[scope], candidate[scope]
            change = round((after - before) / before * 100, 2) if before else None
            result[scope] = (before, after, change)
    return result
