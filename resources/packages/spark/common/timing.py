"""Timer reports: every computing entry point is timed under its own name, with nested scopes for
its main steps, and leaves "timer_report.csv" in its output directory (also when it fails)."""

import contextlib
import csv
import functools
import inspect
import json
import os
import time

COLUMNS = ["scope", "start_ts", "end_ts", "total_seconds", "nr", "error", "tags"]


class TimerReport:
    def __init__(self):
        self.rows: list[dict] = []
        self._stack: list[str] = []
        self._runs: dict[str, int] = {}

    @contextlib.contextmanager
    def timer(self, scope_name: str, **tags):
        name = "/".join([*self._stack, scope_name])
        row = {"scope": name, "nr": self._runs.get(name, 0), "tags": json.dumps(tags) if tags else ""}
        self._runs[name] = row["nr"] + 1
        self.rows.append(row)
        self._stack.append(scope_name)
        row["start_ts"] = time.time()
        row["error"] = False
        try:
            yield
        except BaseException:
            row["error"] = True
            raise
        finally:
            row["end_ts"] = time.time()
            row["total_seconds"] = row["end_ts"] - row["start_ts"]
            self._stack.pop()

    def write(self, output_dir: str) -> None:
        os.makedirs(output_dir, exist_ok=True)
        with open(os.path.join(output_dir, "timer_report.csv"), "w", newline="") as target:
            writer = csv.DictWriter(target, fieldnames=COLUMNS)
            writer.writeheader()
            writer.writerows(self.rows)


_current: TimerReport | None = None


def step(name: str, **tags):
    """A nested scope of the running entry point's report (nothing outside an entry point)."""
    return _current.timer(name, **tags) if _current is not None else contextlib.nullcontext()


def timed(name: str):
    """Times an entry point that takes `output_dir` and writes its report there."""

    def decorate(function):
        signature = inspect.signature(function)

        @functools.wraps(function)
        def run(*args, **kwargs):
            global _current
            output_dir = signature.bind(*args, **kwargs).arguments.get("output_dir")
            outer, _current = _current, TimerReport()
            report = _current
            try:
                with report.timer(name):
                    return function(*args, **kwargs)
            finally:
                _current = outer
                if output_dir is not None:
                    report.write(output_dir)

        return run

    return decorate
