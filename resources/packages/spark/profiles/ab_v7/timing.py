"""Timers of the computations and their report "timer_report.csv".

Every timer is registered in one process-wide table when it is created; the report lists them all,
grouped by full scope (a child's full scope is its parent's, "/" and its own), the scopes in the
order they first appeared, "nr" counting the timers of one full scope from 0."""

import csv
import functools
import inspect
import json
import os
import time

REPORT_FILE_NAME = "timer_report.csv"
COLUMNS = ["scope", "start_ts", "end_ts", "total_seconds", "nr", "error", "tags"]

_timers: dict[str, list["Timer"]] = {}


class Timer:
    def __init__(self, scope: str, parent: "Timer | None" = None, tags: dict | None = None):
        self.scope = scope
        self.full_scope = f"{parent.full_scope}/{scope}" if parent is not None else scope
        self.tags = dict(tags or {})
        self.start_ts = self.end_ts = None
        self.error = False
        same = _timers.setdefault(self.full_scope, [])
        self.nr = len(same)
        same.append(self)

    def nested(self, scope: str, tags: dict | None = None) -> "Timer":
        return Timer(scope, self, tags)

    def __enter__(self) -> "Timer":
        self.start_ts = time.time()
        return self

    def __exit__(self, kind, value, traceback) -> bool:
        self.end_ts = time.time()
        self.error = kind is not None
        return False

    @property
    def total_seconds(self):
        if self.start_ts is None or self.end_ts is None:
            return None
        return self.end_ts - self.start_ts


def timer(scope: str | None = None, parent: Timer | None = None, tags: dict | None = None) -> Timer:
    if scope is None:
        scope = inspect.stack()[1].function
    return Timer(scope, parent, tags)


def timed(scope: str):
    """Runs the function inside `timer(scope)` and hands it the timer as `timer_ref`."""

    def decorate(function):
        @functools.wraps(function)
        def run(*args, **kwargs):
            with timer(scope) as timer_ref:
                return function(*args, timer_ref=timer_ref, **kwargs)

        return run

    return decorate


def write_report_to_dir(directory: str) -> None:
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, REPORT_FILE_NAME), "w", newline="") as target:
        writer = csv.writer(target, lineterminator="\n")
        writer.writerow(COLUMNS)
        for timers in _timers.values():
            for entry in timers:
                writer.writerow([
                    entry.full_scope, _number(entry.start_ts), _number(entry.end_ts),
                    _number(entry.total_seconds), entry.nr, str(entry.error),
                    json.dumps(entry.tags) if entry.tags else "",
                ])


def _number(value):
    return "" if value is None else repr(float(value))


def with_timer_report(function):
    """Writes the timer report into the function's `output_dir` once it has returned normally."""
    signature = inspect.signature(function)

    @functools.wraps(function)
    def run(*args, **kwargs):
        result = function(*args, **kwargs)
        if "output_dir" in kwargs:
            output_dir = kwargs["output_dir"]
        elif args:
            output_dir = args[0]
        else:
            output_dir = signature.parameters["output_dir"].default
        write_report_to_dir(output_dir)
        return result

    return run
