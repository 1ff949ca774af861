"""Runs the lookalike-media enclave scripts as the room's containers do: each node in a throwaway
root (the validation pipeline's `Enclave`: user and mount namespaces and chroot) with its script,
the package archive of its compute version, the room configuration and the outputs of the nodes
it depends on mounted under "/input/", and the stand-in of the platform's utility package
importable from "/lm_site"."""

import json
import shutil
import sys
from pathlib import Path

from pipeline_fixtures.enclave import Enclave, Run

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[2]
TOOLS = REPO / "tools"
SCRIPTS = REPO / "resources" / "scripts" / "lookalike_media" / "compute"
SOURCES = REPO / "resources" / "packages" / "sqlite"
STANDINS = HERE / "standins"

if str(TOOLS) not in sys.path:
    sys.path.insert(0, str(TOOLS))
import pack_archive  # noqa: E402

# The package source roots of each archive (later roots overlay earlier ones), and the compute
# versions that carry it.
ARCHIVE_ROOTS = {
    "v1": [SOURCES / "common"],
    "v3": [SOURCES / "common", SOURCES / "profiles" / "lm_compute_v3"],
}
ARCHIVE_OF_VERSION = {1: "v1", 2: "v1", 3: "v3"}

# Per computation: the mount paths of its dependencies (node outputs or dataset leaves), in the
# order of the node graph, besides its script, the package and "lm_dcr_config.json".
DEPENDENCIES = {
    "ingest_audiences": ["audiences"],
    "ingest_matching": ["ingest_audiences", "matching"],
    "ingest_segments": ["segments"],
    "ingest_demographics": ["demographics"],
    "ingest_embeddings": ["embeddings"],
    "compute_relevant_users": ["ingest_embeddings", "ingest_segments"],
    "overlap_basic": ["ingest_matching", "ingest_audiences", "compute_relevant_users"],
    "consentless_overlap_insights": ["compute_relevant_users", "ingest_audiences", "ingest_matching",
                                     "ingest_demographics", "ingest_segments"],
    "prepare_training_data": ["ingest_demographics", "ingest_segments", "ingest_embeddings",
                              "compute_relevant_users", "ingest_matching", "overlap_basic"],
    "score_users": ["prepare_training_data"],
    "create_activated_audiences": ["activated_audiences.json", "score_users"],
    "get_lookalike_audience": ["activated_audiences.json", "requested_audience.json", "create_activated_audiences"],
    "modelled_audience_insights": ["create_activated_audiences", "ingest_segments", "ingest_demographics",
                                   "compute_relevant_users"],
    "modelled_audience_insights_view": ["modelled_audience_insights", "activated_audiences.json"],
    "view_activated_audiences": ["activated_audiences.json"],
    "view_published_activated_audiences": ["activated_audiences.json"],
    "compute_audience_sizes": ["score_users"],
    "retrieve_model_quality_report": ["score_users"],
}
# One thread for the classifier's OpenMP pool: on a busy shared machine a pool the size of every
# core spends its time waiting for the others.
THREADS = {"OMP_NUM_THREADS": "1"}
INGESTION = {"ingest_audiences", "ingest_matching", "ingest_segments", "ingest_demographics", "ingest_embeddings"}
WITHOUT_PACKAGE = {"modelled_audience_insights_view", "view_activated_audiences", "view_published_activated_audiences"}


def script_path(version: int, node: str) -> Path:
    """The script a compute version runs for a node: the newest one at or below the version."""
    for number in range(min(version, 3), 0, -1):
        candidate = SCRIPTS / f"v{number}" / f"{node}.py"
        if candidate.exists():
            return candidate
    raise FileNotFoundError(node)


def archive_path(version: int) -> Path:
    return SCRIPTS / ARCHIVE_OF_VERSION[version] / "qj_media_dcr.tar.gz"


def room_config(model_evaluation=None, debug=False) -> str:
    """"lm_dcr_config.json" as the compiler writes it."""
    return json.dumps({"modelEvaluation": model_evaluation, "enableDebugMode": debug}, separators=(",", ":"))


class LookalikeRoom:
    """The computations of one room: dataset uploads, then nodes run in dependency order, each
    node's output kept for the nodes after it."""

    def __init__(self, base: Path, version: int, config: str | None = None):
        self.base = base
        self.version = version
        self.enclave = Enclave(base / "enclave")
        shutil.copytree(STANDINS / "kelvarion_util", self.enclave.root / "lm_site" / "kelvarion_util")
        self.mounts: dict[str, Path] = {}
        self._staging = base / "staging"
        self._staging.mkdir()
        self._config = self.stage("lm_dcr_config.json", config if config is not None else room_config())

    def stage(self, name: str, content) -> Path:
        target = self._staging / name
        if isinstance(content, Path):
            shutil.copytree(content, target) if content.is_dir() else shutil.copyfile(content, target)
        else:
            target.write_bytes(content.encode() if isinstance(content, str) else content)
        return target

    def upload(self, leaf: str, content) -> None:
        """A dataset leaf or parameter; "audiences" arrives as its validation's output directory."""
        if leaf == "audiences":
            directory = self._staging / "audiences"
            directory.mkdir(exist_ok=True)
            (directory / "dataset.csv").write_text(content)
            self.mounts[leaf] = directory
        else:
            self.mounts[leaf] = self.stage(leaf.replace("/", "_"), content)

    def fork(self, base: Path, config: str | None = None) -> "LookalikeRoom":
        """A room of its own holding the same uploads and node outputs, for runs that differ."""
        room = LookalikeRoom(base, self.version, config if config is not None else self._config.read_text())
        room.mounts = dict(self.mounts)
        return room

    def output(self, node: str) -> Path:
        return self.mounts[node]

    def run(self, node: str, env: dict[str, str] | None = None, script: Path | None = None,
            version: int | None = None) -> Run:
        version = version or self.version
        script_mount = ("ingest.py" if node in INGESTION
                        else "view.py" if node == "view_published_activated_audiences" else "run.py")
        mounts = {script_mount: script or script_path(version, node)}
        mounts.update({name: self.mounts[name] for name in DEPENDENCIES.get(node, []) if name in self.mounts})
        if node not in WITHOUT_PACKAGE:
            mounts["qj_media_dcr.tar.gz"] = archive_path(version)
        mounts["lm_dcr_config.json"] = self._config
        run = self.enclave.run_node(["python3", f"/input/{script_mount}"], mounts, log_on_error=False,
                                    log_on_success=False, env={"PYTHONPATH": "/lm_site", **THREADS, **(env or {})})
        self.mounts[node] = self.enclave.keep_output(node)
        return run

    def run_ok(self, node: str, **kwargs) -> Path:
        run = self.run(node, **kwargs)
        assert run.status == 0, run.log
        return self.mounts[node]


def read_json(path: Path):
    return json.loads(path.read_text())
