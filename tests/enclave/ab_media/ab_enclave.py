"""Runs the audience-builder enclave scripts as the room's containers do: each node in a throwaway
root (the validation pipeline's `Enclave`: user and mount namespaces and chroot) with its script,
the package archive of its version and the outputs of the nodes it mounts under "/input/", and the
stand-in of the platform's utility package importable from "/ab_site"."""

import json
import shutil
import sys
from pathlib import Path

import pyarrow as pa
import pyarrow.parquet as pq

from pipeline_fixtures.enclave import Enclave, Run
from support.packages import import_fresh

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[2]
TOOLS = REPO / "tools"
SCRIPTS = REPO / "resources" / "scripts" / "ab_media"
SPARK = REPO / "resources" / "packages" / "spark"
# The utility package's safe-error part, written to its contract for the lookalike scripts.
STANDINS = HERE.parent / "lookalike_media" / "standins"

if str(TOOLS) not in sys.path:
    sys.path.insert(0, str(TOOLS))
import pack_archive  # noqa: E402

# The package source roots of each version's archive (later roots overlay earlier ones).
ARCHIVE_ROOTS = {
    7: [SPARK / "common", SPARK / "profiles" / "ab_v7"],
    6: [SPARK / "common", SPARK / "profiles" / "ab_v7", SPARK / "profiles" / "ab_v6"],
    4: [SPARK / "common", SPARK / "profiles" / "ab_v7", SPARK / "profiles" / "ab_v6", SPARK / "profiles" / "ab_v4"],
}
# Versions 2 and 3 carry their own copy of the build of versions 4 and 5.
ARCHIVE_ROOTS[2] = ARCHIVE_ROOTS[4]
# Versions 0 and 1: the build of versions 4 and 5 with their own ingestion; version 0's requested
# audience has no advertiser-kind test.
ARCHIVE_ROOTS[1] = [*ARCHIVE_ROOTS[4], SPARK / "profiles" / "ab_v1"]
ARCHIVE_ROOTS[0] = [*ARCHIVE_ROOTS[1], SPARK / "profiles" / "ab_v0"]

# Per container node: its entry script's mount name and its mounts after the script, in the order of
# the node graph (mount path -> the node whose output is mounted there).
_PACKAGE = {"qj_media_dcr.tar.gz": "qj_media_dcr"}
_CONFIG = {"config.json": "config.json"}
NODES = {
    "ingest_embeddings": ("ingest.py", {"embeddings": "embeddings", **_PACKAGE, **_CONFIG}),
    "compute_relevant_users": ("run.py", {"ingest_embeddings": "ingest_embeddings",
                                          "ingest_segments": "segments_validation",
                                          "ingest_matching": "matching_validation", **_PACKAGE}),
    "compute_overlap": ("run.py", {"ingest_matching": "matching_validation",
                                   "ingest_audiences": "audiences_validation", **_PACKAGE}),
    "compute_overlap_statistics": ("run.py", {"compute_overlap": "compute_overlap", **_PACKAGE, **_CONFIG}),
    "get_data_attributes": ("run.py", {"ingest_demographics": "demographics_validation",
                                       "ingest_segments": "segments_validation", **_PACKAGE, **_CONFIG}),
    "compute_insights": ("run.py", {"compute_relevant_users": "compute_relevant_users",
                                    "compute_overlap": "compute_overlap", "ingest_matching": "matching_validation",
                                    "ingest_demographics": "demographics_validation",
                                    "ingest_segments": "segments_validation", **_PACKAGE, **_CONFIG}),
    "prepare_user_data": ("run.py", {"ingest_demographics": "demographics_validation",
                                     "ingest_segments": "segments_validation",
                                     "ingest_embeddings": "ingest_embeddings",
                                     "compute_relevant_users": "compute_relevant_users",
                                     "ingest_matching": "matching_validation", "compute_overlap": "compute_overlap",
                                     **_PACKAGE, **_CONFIG}),
    "score_users": ("run.py", {"create_audience_user_list": "create_audience_user_list",
                               "prepare_user_data": "prepare_user_data", **_PACKAGE, **_CONFIG}),
    "score_users_for_model_evaluation": ("run.py", {"compute_overlap": "compute_overlap",
                                                    "prepare_user_data": "prepare_user_data", **_PACKAGE}),
    "get_lookalike_audience_statistics_id": ("run.py", {"score_users": "score_users",
                                                        "generate_audience.json": "generate_audience.json",
                                                        **_PACKAGE, **_CONFIG}),
    "retrieve_model_quality_report": ("run.py", {"score_users_for_model_evaluation": "score_users_for_model_evaluation",
                                                 **_PACKAGE}),
    "get_audiences_for_advertiser": ("run.py", {"audiences.json": "audiences.json", "compute_overlap": "compute_overlap",
                                                **_CONFIG, **_PACKAGE}),
    "get_audiences_for_publisher": ("view.py", {"audiences.json": "audiences.json", **_CONFIG, **_PACKAGE}),
    "create_audience_user_list": ("run.py", {"compute_overlap": "compute_overlap",
                                             "ingest_matching": "matching_validation",
                                             "ingest_demographics": "demographics_validation",
                                             "ingest_segments": "segments_validation",
                                             "ingest_embeddings": "ingest_embeddings", **_PACKAGE,
                                             "generate_audience.json": "generate_audience.json",
                                             "compute_relevant_users": "compute_relevant_users", **_CONFIG}),
    "create_audience_user_list_lal": ("run.py", {"score_users": "score_users",
                                                 "ingest_demographics": "demographics_validation",
                                                 "ingest_segments": "segments_validation",
                                                 "lal_audience.json": "lal_audience.json",
                                                 "compute_relevant_users": "compute_relevant_users",
                                                 "compute_overlap": "compute_overlap", **_PACKAGE, **_CONFIG}),
    "run_create_audience_user_list": ("run.py", {"create_audience_user_list": "create_audience_user_list"}),
    "run_create_audience_user_list_lal": ("run.py", {"create_audience_user_list_lal": "create_audience_user_list_lal"}),
}
for _party in ("publisher", "advertiser"):
    NODES[f"get_audience_user_list_for_{_party}"] = ("run.py", {
        "generate_audience.json": "generate_audience.json", "audiences.json": "audiences.json",
        "create_audience_user_list": "create_audience_user_list", **_PACKAGE, **_CONFIG})
    NODES[f"get_audience_user_list_for_{_party}_lal"] = ("run.py", {
        "audiences.json": "audiences.json", "lal_audience.json": "lal_audience.json",
        "create_audience_user_list_lal": "create_audience_user_list_lal", **_PACKAGE, **_CONFIG,
        "compute_overlap": "compute_overlap"})
    for _suffix, _list, _payload in (("", "create_audience_user_list", "generate_audience.json"),
                                     ("_lal", "create_audience_user_list_lal", "lal_audience.json")):
        NODES[f"estimate_audience_size_for_{_party}{_suffix}"] = ("run.py", {
            _list: _list, "audiences.json": "audiences.json", _payload: _payload, **_PACKAGE, **_CONFIG})
# The two run-create nodes run one script.
SCRIPT_OF = {"run_create_audience_user_list_lal": "run_create_audience_user_list"}

# Rooms of versions 0 and 1 ingest every upload themselves: the nodes that read a dataset mount its
# ingestion node, which mounts the upload (the audiences: their validated table).
_INGESTED = {f"ingest_{name}": f"ingest_{name}" for name in ("matching", "segments", "demographics", "embeddings",
                                                             "audiences")}
NODES_V0 = {node: (entry, {path: _INGESTED.get(path, dependency) for path, dependency in mounts.items()})
            for node, (entry, mounts) in NODES.items()}
NODES_V0.update({
    "ingest_demographics": ("ingest.py", {"demographics": "demographics", **_PACKAGE, **_CONFIG}),
    "ingest_segments": ("ingest.py", {"segments": "segments", **_PACKAGE, **_CONFIG}),
    "ingest_embeddings": ("ingest.py", {"embeddings": "embeddings", **_PACKAGE, **_CONFIG}),
    "ingest_audiences": ("ingest.py", {"audiences": "audiences_validation", **_PACKAGE, **_CONFIG}),
    "ingest_matching": ("ingest.py", {"ingest_audiences": "ingest_audiences", "matching": "matching", **_PACKAGE,
                                      **_CONFIG}),
})
# Spark's defaults for the tests' tiny tables (the scripts' sessions set none of these): a few
# shuffle partitions instead of 200, no web UI, the loopback address.
SPARK_DEFAULTS = "spark.sql.shuffle.partitions 4\nspark.default.parallelism 4\nspark.ui.enabled false\n"
ENV = {"OMP_NUM_THREADS": "1", "SPARK_LOCAL_IP": "127.0.0.1", "PYTHONPATH": "/ab_site",
       "SPARK_CONF_DIR": "/ab_site/spark-conf"}


def script_path(version: int, node: str) -> Path:
    """The script a version runs for a node: its own where it differs, else version 7's (versions 0
    and 1: version 1's where it differs, else version 0's)."""
    if version <= 1:
        own = SCRIPTS / f"v{version}" / f"{node}.py"
        return own if own.exists() else SCRIPTS / "v0" / f"{node}.py"
    name = f"{SCRIPT_OF.get(node, node)}.py"
    own = SCRIPTS / f"v{version}" / name
    return own if own.exists() else SCRIPTS / "v7" / name


def archive_path(version: int) -> Path:
    return SCRIPTS / f"v{version}" / "qj_media_dcr.tar.gz"


def room_config(features=(), model_evaluation=None) -> str:
    """"config.json" as the compiler writes it, from the room's feature flags."""
    flags = {"enableDebugMode": "ENABLE_DEBUG_MODE", "enableRemarketing": "ENABLE_REMARKETING",
             "enableInsights": "ENABLE_INSIGHTS", "enableLookalikeAudiences": "ENABLE_LOOKALIKE_AUDIENCES",
             "enableHideAbsoluteAudienceSizes": "ENABLE_HIDE_ABSOLUTE_AUDIENCE_SIZES",
             "enableRuleBasedAudiences": "ENABLE_RULE_BASED_AUDIENCES"}
    document = {"modelEvaluation": model_evaluation, **{key: flag in features for key, flag in flags.items()}}
    return json.dumps(document, separators=(",", ":"))


def write_table(path: Path, columns: dict) -> Path:
    """A parquet file of text columns, as a validation node writes "dataset.parquet"."""
    path.parent.mkdir(parents=True, exist_ok=True)
    pq.write_table(pa.table({name: pa.array(values, pa.string()) for name, values in columns.items()}), path)
    return path


class AbRoom:
    """The computations of one room: dataset uploads, then nodes run in dependency order, each
    node's output kept for the nodes after it."""

    def __init__(self, base: Path, version: int, config: str, env: dict | None = None):
        self.base = base
        self.version = version
        self.enclave = Enclave(base / "enclave")
        # Enough memory for the package's Spark session (2 GiB of heap after the room it leaves), on
        # a machine larger than that, whatever machine runs the test.
        self.enclave.set_memory_limit(str(8 * 1024**3))
        self.enclave.set_machine_memory(16 * 1024**3)
        shutil.copytree(STANDINS / "kelvarion_util", self.enclave.root / "ab_site" / "kelvarion_util")
        self.enclave.write("/ab_site/spark-conf/spark-defaults.conf", SPARK_DEFAULTS)
        self.env = {**ENV, **(env or {})}
        self._staging = base / "staging"
        self._staging.mkdir()
        self.outputs: dict[str, Path] = {"qj_media_dcr": archive_path(version)}
        self.upload("config.json", config)

    def upload(self, node: str, content) -> Path:
        """A static node, a leaf or a parameter (a file); text or bytes."""
        target = self._staging / node
        target.write_bytes(content.encode() if isinstance(content, str) else content)
        self.outputs[node] = target
        return target

    def validated(self, leaf: str, columns: dict) -> None:
        """The output of a dataset leaf's validation node: the validated table "dataset.parquet"."""
        directory = self._staging / f"{leaf}_validation"
        write_table(directory / "dataset.parquet", columns)
        self.outputs[f"{leaf}_validation"] = directory

    def forget(self, node: str) -> None:
        self.outputs.pop(node, None)

    def run(self, node: str, env: dict | None = None) -> Run:
        entry, mounts = (NODES_V0 if self.version <= 1 else NODES)[node]
        given = {entry: script_path(self.version, node)}
        given.update({path: self.outputs[dependency] for path, dependency in mounts.items()
                      if dependency in self.outputs})
        run = self.enclave.run_node(["python3", f"/input/{entry}"], given, log_on_error=False, log_on_success=False,
                                    env={**self.env, **(env or {})})
        self.outputs[node] = self.enclave.keep_output(node)
        return run

    def run_ok(self, node: str, **kwargs) -> Path:
        run = self.run(node, **kwargs)
        assert run.status == 0, f"{node}:\n{run.log}"
        return self.outputs[node]


def import_package(root: Path, version: int):
    """The package of a version, unpacked below `root` and imported in this process (with the
    utility package's stand-in); an earlier import of another version is dropped first."""
    for name, data in pack_archive.collect(ARCHIVE_ROOTS[version]).items():
        target = root / "qj_media_dcr" / name
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)
    return import_fresh("qj_media_dcr", [root, STANDINS])


def read_json(path: Path):
    return json.loads(path.read_text())
