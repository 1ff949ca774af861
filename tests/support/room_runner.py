"""Runs a compiled `DataRoom` as the platform would, so that the compiler and the scripts and
packages it places into rooms are proven to agree end to end.

The room (length-delimited `DataRoom` bytes, as the module returns them) is decoded with the
protobuf oracle. For the nodes to compute, every node they need is run once, dependencies first:

- a static-content node yields its content as a file;
- a leaf yields the file that the test uploads for it;
- a container node runs its command in the Python worker's container (support.sandbox.Enclave):
  the output of each mount point's node is placed at "/input/<path>" (a file, or a directory for a
  Zip output), "/output" starts empty, "/scratch" and "/tmp" are fresh, the image's stand-ins are
  there ("python", pip finding the validation package's stand-in wheels at "/wheels", the utility
  package `kelvarion_util`), and the container's log is added to its output as "container.log" when
  the node asks for it;
- a node run by one of the platform's own workers (SQL, synthetic data, S3, dataset sinks, ...) is
  not run here: the test supplies its output, or the run is refused before anything runs.

Which worker runs a node is known from its enclave specification, as the platform knows it: the test
names the specification ids of the static-content worker and of the container worker.

A Python environment's creation node (pip installing the room's requirements, then compressing the
environment) takes the longest of a room's nodes and gives the same output for the same inputs:
where `ENVIRONMENT_CACHE` names a directory (the enclave tests' session sets one that all of a run's
worker processes share), the first run of a creation node with given inputs keeps its output and log
there, and a later run with exactly the same command, mounted inputs, task environment, stand-in
wheels and image packages takes them from there instead of running again.
"""

from __future__ import annotations

import fcntl
import hashlib
import os
import shutil
from dataclasses import dataclass, field
from pathlib import Path

from .oracle import oracle, parse
from .sandbox import Enclave
from .standins import build_validation_wheels

# The environment of pip in the worker's image: no configuration of the host, packages only from
# the stand-in wheels.
PIP_ENV = {
    "PIP_CONFIG_FILE": "/dev/null",
    "PIP_NO_INDEX": "1",
    "PIP_FIND_LINKS": "/wheels",
    "PIP_DISABLE_PIP_VERSION_CHECK": "1",
    "PIP_NO_CACHE_DIR": "1",
}
CONTAINER_LOG = "container.log"
# The command of a Python environment's creation node.
ENV_CREATION_COMMAND = ["python", "/input/env_creation.py"]
# Where the outputs of environment creation nodes are kept for reuse (see the module's text); None:
# every node runs.
ENVIRONMENT_CACHE: Path | None = None


def _digest_tree(digest, path: Path) -> None:
    """Adds the names and bytes of a file, or of every file under a directory, to `digest`."""
    files = [path] if path.is_file() else sorted(p for p in path.rglob("*") if p.is_file())
    for file in files:
        name = str(file.relative_to(path)).encode()
        data = file.read_bytes()
        digest.update(b"%d:%s%d:" % (len(name), name, len(data)))
        digest.update(data)


class RoomError(ValueError):
    """The room cannot be run as asked; raised before any node runs."""


@dataclass
class NodeRun:
    """One node's run: how it ran ("static", "leaf", "container" or "supplied"), its output (a file
    for a Raw output, a directory for a Zip output), and for a container its exit status and log."""

    id: str
    kind: str
    output: Path | None
    status: int = 0
    log: str = ""


@dataclass
class RoomRun:
    """The nodes run, in the order they ran, and the node that failed, if one did (nothing that
    needs it ran)."""

    nodes: dict[str, NodeRun] = field(default_factory=dict)
    failed: NodeRun | None = None

    def output(self, node_id: str) -> Path:
        """The output of a node that ran; a failed run is reported with the failing node's log."""
        if self.failed is not None:
            raise AssertionError(f"node '{self.failed.id}' failed with status {self.failed.status}:\n"
                                 f"{self.failed.log}")
        return self.nodes[node_id].output


@dataclass
class _Node:
    id: str
    kind: str  # "leaf", "static", "container" or "platform"
    dependencies: list[str]
    raw: bool  # output format Raw (one file) rather than Zip (a directory)
    content: bytes = b""
    image: object = None  # the container's StaticImage


class RoomRunner:
    """The nodes of one compiled room. `static_content` and `container` are the enclave
    specification ids of the platform's static-content worker and of its container worker;
    `site` lists further stand-in packages (directories) for the container's "/site"; `image` lists
    stand-in packages installed among the image's own packages, which the Python environments
    that rooms build see as well; `task_env` adds to the environment every container task sees
    (the platform's RESULT_HASH_HASH, say)."""

    def __init__(self, data_room: bytes, workdir: Path, *, static_content=("driver",), container=("python",),
                 site=(), image=(), task_env=None):
        pb = oracle()
        self._task_env = {**PIP_ENV, **(task_env or {})}
        room = parse(pb.data_room.DataRoom, data_room)
        self.workdir = workdir
        self._site = [Path(p) for p in site]
        self._image = [Path(p) for p in image]
        self._enclave: Enclave | None = None
        self.nodes: dict[str, _Node] = {}
        for element in room.initial_configuration.elements:
            if element.WhichOneof("element") != "computeNode":
                continue
            compute = element.computeNode
            which = compute.WhichOneof("node")
            if which == "leaf":
                node = _Node(element.id, "leaf", [], raw=True)
            elif which == "branch":
                branch = compute.branch
                raw = branch.output_format == pb.data_room.ComputeNodeOutputFormat.Value("RAW")
                dependencies = list(branch.dependencies)
                if branch.attestation_specification_id in static_content:
                    config = parse(pb.static_content.StaticContentConfiguration, branch.config)
                    node = _Node(element.id, "static", dependencies, raw, content=config.static_content.content)
                elif branch.attestation_specification_id in container:
                    image = parse(pb.compute_container.ContainerWorkerConfiguration, branch.config).static_image
                    dependencies += [m.dependency for m in image.mount_points if m.dependency not in dependencies]
                    node = _Node(element.id, "container", dependencies, raw, image=image)
                else:
                    node = _Node(element.id, "platform", dependencies, raw)
            else:
                node = _Node(element.id, "platform", [], raw=True)
            if node.id in self.nodes:
                raise RoomError(f"the room has two nodes with the id '{node.id}'")
            self.nodes[node.id] = node

    def order(self, targets, supplied=()) -> list[str]:
        """The nodes that computing `targets` runs, each once, every node after its dependencies
        (in the order the room lists them). A supplied node's dependencies are not needed."""
        order, state = [], {}

        def visit(node_id, needed_by):
            if node_id not in self.nodes:
                where = f" (a dependency of '{needed_by}')" if needed_by else ""
                raise RoomError(f"the room has no node '{node_id}'{where}")
            if state.get(node_id) == "done":
                return
            if state.get(node_id) == "visiting":
                raise RoomError(f"the node '{node_id}' depends on itself")
            state[node_id] = "visiting"
            if node_id not in supplied:
                for dependency in self.nodes[node_id].dependencies:
                    visit(dependency, node_id)
            state[node_id] = "done"
            order.append(node_id)

        for target in targets:
            visit(target, None)
        return order

    def run(self, compute, uploads: dict[str, Path | bytes | str] | None = None,
            supplied: dict[str, Path] | None = None, timeout: float = 300) -> RoomRun:
        """Computes the nodes `compute`: `uploads` maps leaf node ids to the file (or the content)
        that a party uploads; `supplied` maps ids of nodes that cannot run here to their output."""
        uploads, supplied = dict(uploads or {}), dict(supplied or {})
        for node_id in uploads:
            if node_id not in self.nodes or self.nodes[node_id].kind != "leaf":
                raise RoomError(f"'{node_id}' is not a leaf node of the room: nothing can be uploaded to it")
        for node_id in supplied:
            if node_id not in self.nodes:
                raise RoomError(f"the room has no node '{node_id}' to supply the output of")
        order = self.order(list(compute), supplied)
        missing = [i for i in order if self.nodes[i].kind == "leaf" and i not in uploads and i not in supplied]
        if missing:
            raise RoomError("no upload for the leaf node" + ("s " if len(missing) > 1 else " ")
                            + ", ".join(f"'{i}'" for i in missing))
        platform = [i for i in order if self.nodes[i].kind == "platform" and i not in supplied]
        if platform:
            raise RoomError("the node" + ("s " if len(platform) > 1 else " ") + ", ".join(f"'{i}'" for i in platform)
                            + " run on the platform's own workers and cannot run here: supply their outputs")

        outputs = self.workdir / "outputs"
        outputs.mkdir(parents=True, exist_ok=True)
        result = RoomRun()
        for node_id in order:
            node = self.nodes[node_id]
            target = outputs / node_id
            if node_id in supplied:
                result.nodes[node_id] = NodeRun(node_id, "supplied", Path(supplied[node_id]))
            elif node.kind == "static":
                target.write_bytes(node.content)
                result.nodes[node_id] = NodeRun(node_id, "static", target)
            elif node.kind == "leaf":
                upload = uploads[node_id]
                if isinstance(upload, Path):
                    shutil.copyfile(upload, target)
                else:
                    target.write_bytes(upload.encode() if isinstance(upload, str) else upload)
                result.nodes[node_id] = NodeRun(node_id, "leaf", target)
            else:
                run = self._run_container(self._container(), node, result.nodes, target, timeout)
                result.nodes[node_id] = run
                if run.status != 0:
                    result.failed = run
                    break
        return result

    def _container(self) -> Enclave:
        """The worker's container, made when the first container node runs; every node gets its
        own fresh "/input", "/output", "/scratch" and "/tmp"."""
        if self._enclave is None:
            enclave = Enclave(self.workdir / "container")
            enclave.bind(build_validation_wheels(self.workdir / "wheels"), "/wheels")
            for package in self._site:
                shutil.copytree(package, enclave.root / "site" / package.name, dirs_exist_ok=True)
            for package in self._image:
                shutil.copytree(package, enclave.image_site / package.name, dirs_exist_ok=True)
            self._enclave = enclave
        return self._enclave

    def _run_container(self, enclave: Enclave, node: _Node, done: dict[str, NodeRun], target: Path,
                       timeout: float) -> NodeRun:
        if ENVIRONMENT_CACHE is None or list(node.image.command) != ENV_CREATION_COMMAND:
            return self._run_image(enclave, node, done, target, timeout)
        digest = hashlib.sha256()
        digest.update(repr((list(node.image.command), node.image.output_path, node.raw,
                            sorted(self._task_env.items()))).encode())
        for mount in sorted(node.image.mount_points, key=lambda m: m.path):
            digest.update(mount.path.encode() + b"\0")
            _digest_tree(digest, done[mount.dependency].output)
        for name, paths in (("wheels", [self.workdir / "wheels"]), ("site", self._site), ("image", self._image)):
            for path in paths:
                digest.update(name.encode() + b"\0")
                _digest_tree(digest, Path(path))
        entry = ENVIRONMENT_CACHE / digest.hexdigest()
        ENVIRONMENT_CACHE.mkdir(parents=True, exist_ok=True)
        # One process runs a node; another that needs the same one waits for it and takes its output.
        with open(entry.with_suffix(".lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not (entry / "done").exists():
                run = self._run_image(enclave, node, done, target, timeout)
                if run.status != 0:
                    return run
                staging = entry.with_suffix(".part")
                shutil.rmtree(staging, ignore_errors=True)
                staging.mkdir()
                (staging / "log").write_text(run.log)
                if target.is_dir():
                    shutil.copytree(target, staging / "output", symlinks=True)
                else:
                    shutil.copyfile(target, staging / "output")
                (staging / "done").write_text("")
                os.replace(staging, entry)
                return run
        if target.is_dir():
            shutil.rmtree(target)
        if (entry / "output").is_dir():
            shutil.copytree(entry / "output", target, symlinks=True)
        else:
            shutil.copyfile(entry / "output", target)
        return NodeRun(node.id, "container", target, 0, (entry / "log").read_text())

    def _run_image(self, enclave: Enclave, node: _Node, done: dict[str, NodeRun], target: Path,
                   timeout: float) -> NodeRun:
        image = node.image
        for directory in ("input", "output", "scratch", "tmp"):
            shutil.rmtree(enclave.root / directory)
            (enclave.root / directory).mkdir()
        for mount in image.mount_points:
            source = done[mount.dependency].output
            inside = enclave.path("/input/" + mount.path)
            inside.parent.mkdir(parents=True, exist_ok=True)
            if source.is_dir():
                shutil.copytree(source, inside)
            else:
                shutil.copyfile(source, inside)
        output_path = image.output_path or "/output"
        enclave.path(output_path).mkdir(parents=True, exist_ok=True)
        run = enclave.run(list(image.command), env=self._task_env, timeout=timeout)
        produced = enclave.path(output_path)
        # The platform adds the log when the node asks for it (a file of that name that the
        # command wrote itself is kept).
        wants_log = image.enable_logs_on_success if run.status == 0 else image.enable_logs_on_error
        if wants_log and not (produced / CONTAINER_LOG).exists():
            (produced / CONTAINER_LOG).write_text(run.log)
        if run.status != 0:
            return NodeRun(node.id, "container", None, run.status, run.log)
        if target.is_dir():
            shutil.rmtree(target)
        if node.raw:
            files = [p for p in produced.rglob("*") if p.is_file()]
            if len(files) != 1:
                return NodeRun(node.id, "container", None, 1,
                               f"{run.log}\nA Raw output holds exactly one file; {output_path} holds {len(files)}")
            shutil.copyfile(files[0], target)
        else:
            shutil.copytree(produced, target, symlinks=True)
        return NodeRun(node.id, "container", target, run.status, run.log)
