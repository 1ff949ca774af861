"""Where the enclave resources of media-insights versions 0 to 3 come from.

The package archive of each version is packed from the SQLite package tree (the lookalike
package's modules with the media-insights profiles laid over them). A script or archive that
several versions carry unchanged is one file, that of the newest of them; resources/aliases.txt
embeds it under the older versions' paths as well.

    python3 tests/enclave/media_insights_old/mio_layout.py

rewrites the archives from their sources (the tests check that they match)."""

import sys
from pathlib import Path

REPO = Path(__file__).resolve().parents[3]
SOURCES = REPO / "resources" / "packages" / "sqlite"
SCRIPTS = REPO / "resources" / "scripts" / "media_insights"
TOOLS = REPO / "tools"
for _path in (TOOLS, REPO / "tests"):
    if str(_path) not in sys.path:
        sys.path.insert(0, str(_path))
import pack_archive  # noqa: E402
from support import resources  # noqa: E402

VERSIONS = (0, 1, 2, 3)
_BASE = [SOURCES / "common", SOURCES / "profiles" / "lm_compute_v3", SOURCES / "profiles" / "mi_v2"]
ARCHIVE_ROOTS = {
    0: _BASE + [SOURCES / "profiles" / "mi_v0"],
    1: _BASE,
    2: _BASE,
    3: _BASE + [SOURCES / "profiles" / "mi_v3"],
}

# Node -> {version holding the source: versions carrying that script}.
_EVERY = {3: list(VERSIONS)}
SCRIPT_SOURCES = {
    **{node: _EVERY for node in (
        "ingest_demographics", "ingest_segments", "ingest_embeddings", "ingest_audiences", "ingest_matching",
        "compute_relevant_users", "compute_overlap_statistics", "prepare_training_data",
        "persist_lookalike_audience_users", "get_audiences_for_publisher")},
    "overlap_basic": {3: [1, 2, 3], 0: [0]},
    "compute_insights": {3: [1, 2, 3], 0: [0]},
    **{node: {3: [3], 2: [0, 1, 2]} for node in (
        "score_users", "compute_available_audiences", "get_audiences_for_advertiser",
        "retrieve_model_quality_report")},
    "get_audience_user_list": {3: [3], 2: [2], 1: [0, 1]},
    "get_audience_user_list_for_advertiser": {3: [3], 2: [2]},
    "score_users_for_model_evaluation": {3: [3]},
}


def script_source(version: int, node: str) -> Path:
    for owner, versions in SCRIPT_SOURCES[node].items():
        if version in versions:
            return SCRIPTS / f"v{owner}" / f"{node}.py"
    raise KeyError(f"version {version} runs no node {node!r}")


def nodes(version: int) -> list[str]:
    return [node for node, variants in SCRIPT_SOURCES.items() if any(version in v for v in variants.values())]


def archive_path(version: int) -> Path:
    """The file holding the archive of `version`, which may be that of a version sharing it."""
    return resources.source(SCRIPTS / f"v{version}" / "qj_media_dcr.tar.gz")


def archive_files(version: int) -> dict[str, bytes]:
    return pack_archive.collect(ARCHIVE_ROOTS[version])


def sync() -> None:
    for version in VERSIONS:
        data = pack_archive.pack(archive_files(version), "qj_media_dcr")
        if not archive_path(version).exists() or archive_path(version).read_bytes() != data:
            archive_path(version).write_bytes(data)


if __name__ == "__main__":
    sync()
