"""Runs the enclave scripts of lookalike-media rooms of versions 0 to 2 as the room's containers
do: each node in a throwaway root (the tests' `Enclave`) with its script, its version's package
archive under its versioned name and the outputs and leaves it depends on mounted under "/input/".
The three views are the scripts the later compute versions share with these rooms.

`world` is the small publisher and advertiser of the lookalike package's own tests, whose results
are worked out by hand there."""

import importlib.util
import json
from pathlib import Path

from lmo_layout import REPO, archive_path, package_name, script_path
from support.sandbox import Enclave, Run

_spec = importlib.util.spec_from_file_location(
    "lmo_world", REPO / "tests" / "enclave" / "lookalike_media" / "world.py")
world = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(world)

VIEWS = REPO / "resources" / "scripts" / "lookalike_media" / "compute" / "v1"
# Per node of room version 2 (for versions 0 and 1 see `dependencies`): the mounts of its dependencies, in the order of the node graph.
DEPENDENCIES = {
    "ingest_demographics": ["demographics"],
    "ingest_segments": ["segments"],
    "ingest_embeddings": ["embeddings"],
    "ingest_audiences": ["audiences"],
    "ingest_matching": ["ingest_audiences", "matching"],
    "compute_relevant_users": ["ingest_embeddings", "ingest_segments"],
    "overlap_basic": ["ingest_matching", "ingest_audiences", "compute_relevant_users"],
    "consentless_overlap_insights": ["compute_relevant_users", "ingest_audiences", "ingest_matching",
                                     "ingest_demographics", "ingest_segments"],
    "score_users": ["ingest_demographics", "ingest_segments", "ingest_embeddings", "compute_relevant_users",
                    "ingest_matching", "overlap_basic"],
    "create_activated_audiences": ["activated_audiences.json", "score_users"],
    "get_lookalike_audience": ["activated_audiences.json", "requested_audience.json", "create_activated_audiences"],
    "modelled_audience_insights": ["create_activated_audiences", "ingest_segments", "ingest_demographics",
                                   "compute_relevant_users"],
    "modelled_audience_insights_view": ["modelled_audience_insights", "activated_audiences.json"],
    "view_activated_audiences": ["activated_audiences.json"],
    "view_published_activated_audiences": ["activated_audiences.json"],
    "compute_audience_sizes": ["score_users"],
}
INGESTION = {"ingest_demographics", "ingest_segments", "ingest_embeddings", "ingest_audiences", "ingest_matching",
             "ingest_matching_info"}
WITHOUT_PACKAGE = {"modelled_audience_insights_view", "view_activated_audiences", "view_published_activated_audiences"}


# Versions 0 and 1 ingest the audiences with the matching data into one database.
_MATCHING_INFO = {"ingest_matching_info": ["audiences", "matching"],
                  "overlap_basic": ["ingest_matching_info", "compute_relevant_users"],
                  "consentless_overlap_insights": ["compute_relevant_users", "ingest_matching_info",
                                                   "ingest_demographics", "ingest_segments"]}


def dependencies(version: int) -> dict[str, list[str]]:
    if version >= 2:
        return DEPENDENCIES
    nodes = {}
    for node, mounts in DEPENDENCIES.items():
        if node == "ingest_audiences":
            continue
        if node == "ingest_matching":
            node = "ingest_matching_info"
        nodes[node] = _MATCHING_INFO.get(node, [
            "ingest_matching_info" if mount == "ingest_matching" else mount for mount in mounts])
    return nodes


class LookalikeRoom:
    """The nodes of one room of `version`, run in dependency order, each output kept for the nodes
    after it."""

    def __init__(self, base: Path, version: int):
        self.base, self.version = base, version
        self.enclave = Enclave(base / "enclave")
        self.mounts: dict[str, Path] = {}
        self._staging = base / "staging"
        self._staging.mkdir()

    def pipeline(self) -> list[str]:
        return list(dependencies(self.version))

    def upload(self, leaf: str, content) -> None:
        """A dataset leaf or parameter; "audiences" arrives as its validation's output directory."""
        if leaf == "audiences":
            directory = self._staging / "audiences"
            directory.mkdir(exist_ok=True)
            (directory / "dataset.csv").write_text(content)
            self.mounts[leaf] = directory
        else:
            target = self._staging / leaf
            target.write_bytes(content.encode() if isinstance(content, str) else content)
            self.mounts[leaf] = target

    def script(self, node: str) -> Path:
        return VIEWS / f"{node}.py" if node in WITHOUT_PACKAGE else script_path(self.version, node)

    def run(self, node: str) -> Run:
        mount = "ingest.py" if node in INGESTION else "view.py" if node == "view_published_activated_audiences" \
            else "run.py"
        mounts = {mount: self.script(node)}
        mounts.update({name: self.mounts[name] for name in dependencies(self.version)[node] if name in self.mounts})
        if node not in WITHOUT_PACKAGE:
            mounts[f"{package_name(self.version)}.tar.gz"] = archive_path(self.version)
        run = self.enclave.run_node(["python3", f"/input/{mount}"], mounts, log_on_error=False,
                                    log_on_success=False, env={"OMP_NUM_THREADS": "1"})
        self.mounts[node] = self.enclave.keep_output(node)
        return run

    def output(self, node: str) -> Path:
        return self.mounts[node]


def read_json(path: Path):
    return json.loads(path.read_text())
