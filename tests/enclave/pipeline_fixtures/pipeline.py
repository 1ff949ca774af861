"""The script-based validation generations as the compiler lays them out, and a runner for them.

`validation_nodes` is the node graph that the validation builders of generations 2 to 7 append for
one dataset: node ids, the resource each static node holds, commands, mounts, dependencies and log
flags. `run_validation_nodes` runs the container nodes of that graph in order inside an enclave,
each on the outputs of its dependencies, as the platform's container worker would.
"""

from __future__ import annotations

import importlib.util
import json
import os
import sys
from dataclasses import dataclass
from pathlib import Path

from support import resources

from .enclave import SCRIPTS, Enclave, Run

# The check script is the same text in every validation generation.
CHECK_SCRIPT = SCRIPTS.parent / "validation" / "check_validation.py"
GENERATIONS = (2, 3, 4, 5, 6, 7)


@dataclass(frozen=True)
class Generation:
    number: int
    numbered: bool  # rows numbered before validation, numbers kept for Spark
    parquet: bool  # the builder has the write-Parquet parameter
    force_spark: bool  # the builder has the force-Spark parameter; pandas below the threshold
    log_node: bool  # "{}_validation_log" exists, the validation node keeps its log on success
    stops_on_failed_rows: bool  # no uniqueness check and no dataset after a failed row validation
    first_occurrence_is_duplicate: bool
    always_spark: bool  # uniqueness check and Parquet output always on Spark

    @property
    def script(self) -> Path:
        return resources.source(SCRIPTS / f"v{self.number}" / "run_validation.py")


GENERATION = {
    2: Generation(2, False, False, False, False, False, False, False),
    3: Generation(3, False, False, False, False, False, False, False),
    4: Generation(4, True, True, False, True, False, True, True),
    5: Generation(5, True, True, True, True, True, True, False),
    6: Generation(6, True, True, True, True, True, True, False),
    7: Generation(7, True, True, True, True, True, True, False),
}


@dataclass(frozen=True)
class Node:
    id: str
    content: Path | None = None  # static node: the resource it holds (None: the configuration)
    command: tuple[str, ...] = ()  # container node
    mounts: tuple[tuple[str, str], ...] = ()  # (path below /input/, node id)
    dependencies: tuple[str, ...] = ()
    log_on_error: bool = False
    log_on_success: bool = False

    @property
    def is_static(self) -> bool:
        return not self.command


def validation_nodes(
    generation: int,
    leaf_id: str,
    input_node_id: str,
    write_parquet: bool = False,
    force_spark: bool = False,
) -> list[Node]:
    gen = GENERATION[generation]
    assert gen.parquet or not write_parquet
    assert gen.force_spark or not force_spark
    validation = f"{leaf_id}_validation"
    command = (
        "python", "/input/run_validation.py",
        "--input", "/input/input_data",
        "--config", "/input/validation_config",
        "--bin", "/bin/validate",
        "--output", "/output/dataset.parquet" if write_parquet else "/output/dataset.csv",
        "--report", "/output/validation-report.json",
        "--types", "/output/types",
    ) + (("--force-spark",) if force_spark else ())  # fmt: skip
    nodes = [
        Node("__validation_script", content=gen.script),
        Node("__validation_check", content=CHECK_SCRIPT),
        Node(f"{leaf_id}_validation_config"),
        Node(
            validation,
            command=command,
            mounts=(
                ("run_validation.py", "__validation_script"),
                ("validation_config", f"{leaf_id}_validation_config"),
                ("input_data", input_node_id),
            ),
            dependencies=(input_node_id, "__validation_script", f"{leaf_id}_validation_config"),
            log_on_error=True,
            log_on_success=gen.log_node,
        ),
    ]
    if gen.log_node:
        nodes.append(
            Node(
                f"{leaf_id}_validation_log",
                command=("sh", "-c", "cp /input/upstream/container.log /output/ 2> /dev/null || :"),
                mounts=(("upstream", validation),),
                dependencies=(validation,),
                log_on_error=True,
                log_on_success=True,
            )
        )
    nodes += [
        Node(
            f"{leaf_id}_validation_report",
            command=(
                "cp", "/input/validation/validation-report.json", "/output/validation-report.json"
            ),
            mounts=(("validation", validation),),
            dependencies=(validation,),
            log_on_error=True,
        ),
        Node(
            f"{leaf_id}_validation_check",
            command=("python", "/input/check_validation.py"),
            mounts=(("check_validation.py", "__validation_check"), ("validation", validation)),
            dependencies=(validation, "__validation_check"),
            log_on_error=True,
        ),
    ]
    return nodes


@dataclass
class NodeResult:
    run: Run
    output: Path

    def file(self, name: str) -> Path:
        return self.output / name

    def report(self) -> dict:
        return json.loads(self.file("validation-report.json").read_text())


def run_validation_nodes(
    enclave: Enclave,
    generation: int,
    config: dict,
    data: bytes | None,
    write_parquet: bool = False,
    force_spark: bool = False,
    leaf_id: str = "users",
    env: dict[str, str] | None = None,
) -> dict[str, NodeResult]:
    """Runs the container nodes of one dataset's validation in order; `data` is the raw dataset
    (None: the input node has no output file). A node runs only when all its dependencies
    succeeded. Returns the result of every node that ran, by node id."""
    input_node = f"{leaf_id}_leaf"
    outputs: dict[str, Path] = {}
    static = enclave.base / "static"
    static.mkdir(exist_ok=True)
    if data is not None:
        outputs[input_node] = static / input_node
        outputs[input_node].write_bytes(data)
    results: dict[str, NodeResult] = {}
    for node in validation_nodes(generation, leaf_id, input_node, write_parquet, force_spark):
        if node.is_static:
            outputs[node.id] = static / node.id
            content = node.content.read_bytes() if node.content else json.dumps(config).encode()
            outputs[node.id].write_bytes(content)
            continue
        if not all(dep in outputs for dep in node.dependencies):
            continue
        run = enclave.run_node(
            list(node.command),
            {path: outputs[source] for path, source in node.mounts},
            node.log_on_error,
            node.log_on_success,
            env=env,
        )
        output = enclave.keep_output(node.id)
        results[node.id] = NodeResult(run, output)
        if run.status == 0:
            outputs[node.id] = output
    return results


def validation_command(generation: int, write_parquet=False, force_spark=False) -> list[str]:
    """The command of the validation node, to run in an enclave whose /input holds its mounts."""
    (node,) = [n for n in validation_nodes(generation, "x", "x_leaf", write_parquet, force_spark)
               if n.id == "x_validation"]  # fmt: skip
    return list(node.command)


def prepare_validation(enclave: Enclave, generation: int, config: dict, data: bytes | None):
    """Fills /input as the validation node's mounts do."""
    enclave.reset_output()
    enclave.write("/input/run_validation.py", GENERATION[generation].script.read_bytes())
    enclave.write("/input/validation_config", json.dumps(config))
    if data is not None:
        enclave.write("/input/input_data", data)


def load_script(generation: int):
    """The generation's validation script imported as a module (its main flow does not run)."""
    name = f"run_validation_v{generation}"
    spec = importlib.util.spec_from_file_location(name, GENERATION[generation].script)
    module = importlib.util.module_from_spec(spec)
    saved, saved_flag = dict(os.environ), sys.dont_write_bytecode
    sys.dont_write_bytecode = True  # no caches beside the resources
    try:
        spec.loader.exec_module(module)
    finally:
        os.environ.clear()
        os.environ.update(saved)
        sys.dont_write_bytecode = saved_flag
    return module


def column(name: str | None, fmt: str = "STRING", allow_null: bool = False, **rules) -> dict:
    rule = {"formatType": fmt, "allowNull": allow_null, **rules}
    return rule if name is None else {"name": name, **rule}


def validation_config(columns: list[dict], unique_keys=None, **table) -> dict:
    config: dict = {"columns": columns}
    if unique_keys is not None:
        table["uniqueness"] = {"uniqueKeys": [{"columns": list(key)} for key in unique_keys]}
    if table:
        config["table"] = table
    return {"version": "v0", "config": config}


def csv_bytes(rows) -> bytes:
    return "".join(",".join(str(v) for v in row) + "\n" for row in rows).encode()
