"""Runs the data-science enclave scripts as their containers do, in a throwaway root (the
validation pipeline's `Enclave`: user and mount namespaces and chroot), with the stand-in of the
maker's utility package importable from "/ds_site"."""

import importlib.util
import shutil
from pathlib import Path

from pipeline_fixtures.enclave import Enclave, Run

HERE = Path(__file__).resolve().parent
SCRIPTS = HERE.parents[2] / "resources" / "scripts" / "data_science"
WRAPPER = SCRIPTS / "scripting" / "python_wrapper.py"
MATCH = SCRIPTS / "matching" / "match.py"
MATCH_FILTER = SCRIPTS / "matching" / "match_filter.py"
STANDINS = HERE / "standins"


def _load_standin(module: str):
    """A module of the stand-in package, loaded under a name of its own so that it never takes
    the place of another `kelvarion_util` in this process."""
    spec = importlib.util.spec_from_file_location(f"ds_standin_{module}",
                                                  STANDINS / "kelvarion_util" / f"{module}.py")
    loaded = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(loaded)
    return loaded


sql = _load_standin("sql")  # for writing and reading the tests' table directories


class ScriptEnclave:
    def __init__(self, base: Path):
        self.enclave = Enclave(base)
        shutil.copytree(STANDINS / "kelvarion_util", self.enclave.root / "ds_site" / "kelvarion_util")
        self._staging = base / "staging"
        self._staged = 0

    @property
    def output(self) -> Path:
        return self.enclave.path("/output")

    def stage(self, content: bytes | str) -> Path:
        """A file outside the enclave holding `content`, to be mounted."""
        self._staged += 1
        target = self._staging / str(self._staged)
        target.parent.mkdir(exist_ok=True)
        target.write_bytes(content.encode() if isinstance(content, str) else content)
        return target

    def run_node(self, command: list[str], mounts: dict[str, Path | bytes | str]) -> Run:
        """Runs one container: every mount (a file, a directory, or content to place in a file)
        appears under "/input/" at its name; "/output" starts empty."""
        paths = {name: value if isinstance(value, Path) else self.stage(value)
                 for name, value in mounts.items()}
        return self.enclave.run_node(command, paths, log_on_error=False, log_on_success=False,
                                     env={"PYTHONPATH": "/ds_site"})

    def keep_output(self, name: str) -> Path:
        return self.enclave.keep_output(name)


def table_dir(base: Path, columns: list[tuple[str, int]], rows: list[tuple]) -> Path:
    """A table directory as the SQL workers write it: "dataset.csv" without header (None as an
    empty field) and "types" for columns [(name, sql.INT64 | sql.STRING | sql.FLOAT64)]."""
    base.mkdir(parents=True)
    lines = "".join(",".join("" if value is None else str(value) for value in row) + "\n" for row in rows)
    (base / "dataset.csv").write_text(lines)
    (base / "types").write_bytes(sql.encode_schema([(name, kind, True) for name, kind in columns]))
    return base


def read_table(directory: Path) -> tuple[list[tuple[str, int]], list[list[str]]]:
    """The schema [(name, primitive type)] and the rows (as texts) of a table directory."""
    schema = [(name, kind) for name, kind, _ in sql.decode_schema((directory / "types").read_bytes())]
    text = (directory / "dataset.csv").read_text()
    return schema, [line.split(",") for line in text.splitlines()]
