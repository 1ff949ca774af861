"""Runs the media-insights enclave scripts as a room's container nodes do: each node in a throwaway
root of its own (the validation pipeline's `Enclave`: user, mount and PID namespaces and chroot),
its dependencies' outputs mounted under "/input/" as the room's node graph mounts them, and the
stand-in of the platform's utility package (`kelvarion_util`: the existing Spark and safe-error
stand-ins together) importable from "/mi_site". Nodes without dependencies on each other run side
by side."""

from __future__ import annotations

import shutil
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from pathlib import Path

from pipeline_fixtures.enclave import FIXTURES, Enclave, Run

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[2]
SCRIPTS = REPO / "resources" / "scripts" / "media_insights"
PACKAGES = REPO / "resources" / "packages" / "spark"
ERROR_STANDIN = HERE.parent / "data_science" / "standins" / "kelvarion_util" / "error.py"
SPARK_STANDIN = FIXTURES / "site" / "kelvarion_util"

PACKAGE = ("qj_media_dcr.tar.gz", "qj_media_dcr")
CONFIG = ("lm_dcr_config.json", "lm_dcr_config.json")


def archive(version: int) -> Path:
    return SCRIPTS / f"v{version}" / "qj_media_dcr.tar.gz"


@dataclass(frozen=True)
class Node:
    """A container node: its script (mounted as `script_mount`) and its mounts after the script,
    (path below /input/, dependency node id), in the graph's order."""

    script_mount: str
    mounts: tuple[tuple[str, str], ...]


def _plain(*names: str) -> tuple[tuple[str, str], ...]:
    return tuple((name, name) for name in names)


def _ingestion(source: str, validated: bool = False) -> Node:
    return Node("ingest.py", ((source, source + "_validation" if validated else source), PACKAGE, CONFIG))


# The container nodes of a room with lookalike, retargeting, exclusion targeting, insights and the
# advertiser's download enabled, with their mounts as the node graph gives them.
NODES = {
    "ingest_demographics": _ingestion("demographics"),
    "ingest_segments": _ingestion("segments"),
    "ingest_embeddings": _ingestion("embeddings"),
    "ingest_audiences": _ingestion("audiences", validated=True),
    "ingest_matching": Node("ingest.py", (*_plain("ingest_audiences", "matching"), PACKAGE, CONFIG)),
    "compute_relevant_users": Node("run.py", (*_plain("ingest_embeddings", "ingest_segments"), PACKAGE, CONFIG)),
    "overlap_basic": Node("run.py", (*_plain("ingest_matching", "ingest_audiences"), PACKAGE, CONFIG)),
    "compute_overlap_statistics": Node("run.py", (*_plain("overlap_basic"), PACKAGE, CONFIG)),
    "prepare_training_data": Node("run.py", (
        *_plain("ingest_demographics", "ingest_segments", "ingest_embeddings", "compute_relevant_users",
                "ingest_matching", "overlap_basic"), PACKAGE, CONFIG)),
    "score_users": Node("run.py", (*_plain("prepare_training_data"), PACKAGE, CONFIG)),
    "score_users_for_model_evaluation": Node("run.py", (*_plain("prepare_training_data"), PACKAGE, CONFIG)),
    "persist_lookalike_audience_users": Node("run.py", (
        *_plain("activated_audiences.json", "score_users"), PACKAGE, CONFIG)),
    "compute_insights": Node("run.py", (
        *_plain("compute_relevant_users", "overlap_basic", "ingest_audiences", "ingest_matching",
                "ingest_demographics", "ingest_segments"), PACKAGE, CONFIG)),
    "get_audiences_for_advertiser": Node("run.py", (
        *_plain("activated_audiences.json", "compute_available_audiences"), CONFIG)),
    "get_audiences_for_publisher": Node("view.py", (*_plain("activated_audiences.json"), CONFIG)),
    "compute_available_audiences": Node("run.py", (
        *_plain("score_users", "ingest_matching"), PACKAGE, CONFIG, *_plain("overlap_basic"))),
    "get_audience_user_list": Node("run.py", (
        *_plain("activated_audiences.json", "requested_audience.json"), PACKAGE, CONFIG,
        *_plain("ingest_matching", "persist_lookalike_audience_users", "overlap_basic"))),
    "get_audience_user_list_for_advertiser": Node("run.py", (
        *_plain("get_audiences_for_advertiser", "requested_audience.json"), PACKAGE, CONFIG,
        *_plain("ingest_matching", "persist_lookalike_audience_users", "overlap_basic"))),
    "retrieve_model_quality_report": Node("run.py", (
        *_plain("score_users", "score_users_for_model_evaluation"), PACKAGE, CONFIG)),
}


class Room:
    """The outputs of a room's nodes: static contents and leaves as files or directories, container
    outputs as the directories the containers left."""

    def __init__(self, base: Path, version: int = 5, env: dict[str, str] | None = None):
        self.base = base
        self.outputs: dict[str, Path] = {}
        self.env = {"OMP_NUM_THREADS": "1", **(env or {})}
        self.set("qj_media_dcr", archive(version))
        self._runs = 0

    def set(self, node: str, content: Path | bytes | str | None) -> None:
        """A static node's content or a leaf's data (None: the leaf has no data, an empty file)."""
        if isinstance(content, Path):
            self.outputs[node] = content
            return
        target = self.base / "static" / node
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes((content or "").encode() if isinstance(content, (str, type(None))) else content)
        self.outputs[node] = target

    def start(self, name: str, overrides: dict | None = None, keep: bool = True) -> "Pending":
        """Starts the node on the current outputs of its dependencies; `overrides` replaces a
        dependency's output by given content (text, bytes, a directory) or, with None, leaves its
        mount out."""
        self._runs += 1
        enclave = Enclave(self.base / "runs" / f"{self._runs}-{name}")
        enclave.set_memory_limit(str(3 * 1024**3))
        enclave.set_cpu_count(2)
        site = enclave.root / "mi_site" / "kelvarion_util"
        shutil.copytree(SPARK_STANDIN, site)
        shutil.copyfile(ERROR_STANDIN, site / "error.py")
        node = NODES[name]
        enclave.write(f"/input/{node.script_mount}", (SCRIPTS / "v5" / f"{name}.py").read_bytes())
        overrides = overrides or {}
        for mount, dependency in node.mounts:
            source = overrides[dependency] if dependency in overrides else self.outputs[dependency]
            target = enclave.path(f"/input/{mount}")
            if source is None:
                continue
            if isinstance(source, Path) and source.is_dir():
                shutil.copytree(source, target)
            elif isinstance(source, Path):
                shutil.copyfile(source, target)
            else:
                enclave.write(f"/input/{mount}", source)
        command = ["python3", f"/input/{node.script_mount}"]
        process = enclave.start(command, env={"PYTHONPATH": "/mi_site", **self.env}, timeout=600)
        return Pending(self, name, enclave, process, keep)

    def run(self, *names: str, overrides: dict | None = None) -> dict[str, Run]:
        """Runs the nodes side by side and keeps their outputs."""
        return dict(zip(names, wait_all(*(self.start(name, overrides) for name in names))))


@dataclass
class Pending:
    room: Room
    name: str
    enclave: Enclave
    process: object
    keep: bool


def wait_all(*pending: Pending) -> list[Run]:
    """Waits for started nodes; a node that succeeded (and is kept) becomes its room's output of
    that name. Each run also names its enclave (`run.enclave`)."""
    # Each run's output pipe is read while the others run, so that none stalls on a full pipe.
    with ThreadPoolExecutor(max_workers=max(len(pending), 1)) as pool:
        finished = list(pool.map(lambda job: job.process.wait(), pending))
    runs = []
    for job, run in zip(pending, finished):
        run.enclave = job.enclave
        if job.keep and run.status == 0:
            job.room.outputs[job.name] = job.enclave.path("/output")
        runs.append(run)
    return runs
