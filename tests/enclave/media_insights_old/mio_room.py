"""Runs the media-insights enclave scripts of versions 0 to 3 as the room's containers do: each
node in a throwaway root (the tests' `Enclave`) with its script, its version's package archive,
the room configuration and the outputs and leaves it depends on mounted under "/input/"."""

import json
import shutil
from pathlib import Path

from mio_layout import archive_path, script_source
from support.sandbox import Enclave, Run

# Per node: the mounts of its dependencies (node outputs, dataset leaves, parameters).
DEPENDENCIES = {
    "ingest_audiences": ["audiences"],
    "ingest_matching": ["ingest_audiences", "matching"],
    "ingest_segments": ["segments"],
    "ingest_demographics": ["demographics"],
    "ingest_embeddings": ["embeddings"],
    "compute_relevant_users": ["ingest_embeddings", "ingest_segments"],
    "overlap_basic": ["ingest_matching", "ingest_audiences"],
    "compute_overlap_statistics": ["overlap_basic"],
    "compute_insights": ["compute_relevant_users", "overlap_basic", "ingest_audiences", "ingest_matching",
                         "ingest_demographics", "ingest_segments"],
    "prepare_training_data": ["ingest_demographics", "ingest_segments", "ingest_embeddings", "compute_relevant_users",
                              "ingest_matching", "overlap_basic"],
    "score_users": ["prepare_training_data"],
    "score_users_for_model_evaluation": ["prepare_training_data"],
    "persist_lookalike_audience_users": ["activated_audiences.json", "score_users"],
    "compute_available_audiences": ["overlap_basic", "score_users", "ingest_matching"],
    "get_audiences_for_advertiser": ["activated_audiences.json", "compute_available_audiences"],
    "get_audiences_for_publisher": ["activated_audiences.json"],
    "get_audience_user_list": ["activated_audiences.json", "requested_audience.json", "ingest_matching",
                               "persist_lookalike_audience_users", "overlap_basic"],
    "get_audience_user_list_for_advertiser": ["get_audiences_for_advertiser", "requested_audience.json",
                                              "ingest_matching", "persist_lookalike_audience_users", "overlap_basic"],
    "retrieve_model_quality_report": ["score_users", "score_users_for_model_evaluation"],
}
INGESTION = {"ingest_audiences", "ingest_matching", "ingest_segments", "ingest_demographics", "ingest_embeddings"}
WITHOUT_PACKAGE = {"get_audiences_for_advertiser", "get_audiences_for_publisher"}
ENV = {"OMP_NUM_THREADS": "1"}


class MediaInsightsRoom:
    """The nodes of one room of `version`, run in dependency order, each output kept for the
    nodes after it."""

    def __init__(self, base: Path, version: int, config: str, hash_hex: str):
        self.base, self.version = base, version
        self.enclave = Enclave(base / "enclave")
        self.env = {**ENV, "RESULT_HASH_HASH": hash_hex}
        self.mounts: dict[str, Path] = {}
        self._staging = base / "staging"
        self._staging.mkdir()
        self.config = self.stage("lm_dcr_config.json", config)

    def stage(self, name: str, content) -> Path:
        target = self._staging / name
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
            self.mounts[leaf] = self.stage(leaf, content)

    def run(self, node: str, config: str | None = None) -> Run:
        script = "ingest.py" if node in INGESTION else "view.py" if node == "get_audiences_for_publisher" else "run.py"
        mounts = {script: script_source(self.version, node)}
        mounts.update({name: self.mounts[name] for name in DEPENDENCIES[node] if name in self.mounts})
        if node not in WITHOUT_PACKAGE:
            mounts["qj_media_dcr.tar.gz"] = archive_path(self.version)
        mounts["lm_dcr_config.json"] = self.stage("config_override.json", config) if config else self.config
        run = self.enclave.run_node(["python3", f"/input/{script}"], mounts, log_on_error=False,
                                    log_on_success=False, env=self.env)
        self.mounts[node] = self.enclave.keep_output(node)
        return run

    def output(self, node: str) -> Path:
        return self.mounts[node]

    def run_ok(self, node: str, **kwargs) -> Path:
        run = self.run(node, **kwargs)
        assert run.status == 0, f"{node}:\n{run.log}"
        return self.mounts[node]

    def forget(self, name: str) -> None:
        self.mounts.pop(name, None)


def read_json(path: Path):
    return json.loads(path.read_text())


def csv_lines(path: Path) -> list[str]:
    return path.read_text().splitlines()


def copy_room(room: "MediaInsightsRoom", base: Path, config: str | None = None) -> "MediaInsightsRoom":
    """A room of its own with the same uploads and outputs, for runs that differ."""
    other = MediaInsightsRoom(base, room.version, config or room.config.read_text(), room.env["RESULT_HASH_HASH"])
    other.mounts = dict(room.mounts)
    shutil.copystat(room.config, other.config)
    return other
