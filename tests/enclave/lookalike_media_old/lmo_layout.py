"""Where the enclave resources of lookalike-media rooms of versions 0 to 2 come from (compute
version 0 carries those of room version 2).

Each version's package archive is packed from the SQLite package tree: the lookalike package's
modules with the room profiles laid over them, below the top directory
"qj_media_dcr-<package version>". A script that older versions carry with only their package name
changed has one source, the file of the newest of them; the older versions' scripts are derived
from it by the build (resources/derived.txt: the package name replaced), and the tests check that
they are the source with the version's package name.

    python3 tests/enclave/lookalike_media_old/lmo_layout.py

rewrites the archives from their sources (the tests check that they match)."""

import sys
from pathlib import Path

REPO = Path(__file__).resolve().parents[3]
SOURCES = REPO / "resources" / "packages" / "sqlite"
SCRIPTS = REPO / "resources" / "scripts" / "lookalike_media" / "room"
TOOLS = REPO / "tools"
for _path in (TOOLS, REPO / "tests"):
    if str(_path) not in sys.path:
        sys.path.insert(0, str(_path))
import pack_archive  # noqa: E402
from support import resources  # noqa: E402

# Room version -> (package version, source roots); only the versions whose resources exist.
_V2 = [SOURCES / "common", SOURCES / "profiles" / "lm_room_v2"]
_V1 = _V2 + [SOURCES / "profiles" / "lm_room_v1"]
PACKAGES = {
    0: ("0.1.0", _V1 + [SOURCES / "profiles" / "lm_room_v0"]),
    1: ("0.2.0", _V1),
    2: ("0.3.0", _V2),
}
VERSIONS = tuple(sorted(PACKAGES))

# Node -> {version holding the source: versions carrying that script}.
_EVERY = {2: [0, 1, 2]}
SCRIPT_SOURCES = {
    **{node: _EVERY for node in (
        "ingest_demographics", "ingest_segments", "ingest_embeddings", "compute_relevant_users",
        "create_activated_audiences", "get_lookalike_audience", "compute_audience_sizes")},
    **{node: {2: [2]} for node in ("ingest_audiences", "ingest_matching")},
    "ingest_matching_info": {1: [0, 1]},
    "score_users": {2: [2], 1: [0, 1]},
    "overlap_basic": {2: [2], 1: [1], 0: [0]},
    "consentless_overlap_insights": {2: [2], 1: [1], 0: [0]},
    "modelled_audience_insights": {2: [1, 2], 0: [0]},
}


def package_name(version: int) -> str:
    return f"qj_media_dcr-{PACKAGES[version][0]}"


def archive_path(version: int) -> Path:
    return SCRIPTS / f"v{version}" / "qj_media_dcr.tar.gz"


def script_path(version: int, node: str) -> Path:
    """The script of `node` in `version` as a file (a derived one written out)."""
    return resources.source(SCRIPTS / f"v{version}" / f"{node}.py")


def script_names(version: int) -> set[str]:
    """The names of the scripts the library gives for `version`."""
    return {name for name in resources.listing(SCRIPTS / f"v{version}") if name.endswith(".py")}


def nodes(version: int) -> list[str]:
    return [node for node, variants in SCRIPT_SOURCES.items() if any(version in v for v in variants.values())]


def script_text(version: int, node: str) -> str:
    """The script of `node` in `version`: its source with the version's package name."""
    for owner, versions in SCRIPT_SOURCES[node].items():
        if version in versions:
            return script_path(owner, node).read_text().replace(package_name(owner), package_name(version))
    raise KeyError(f"version {version} runs no node {node!r}")


def archive_files(version: int) -> dict[str, bytes]:
    return pack_archive.collect(PACKAGES[version][1])


def archive_prefix(version: int) -> str:
    return f"{package_name(version)}/qj_media_dcr"


def sync() -> None:
    for version in VERSIONS:
        data = pack_archive.pack(archive_files(version), archive_prefix(version))
        if not archive_path(version).exists() or archive_path(version).read_bytes() != data:
            archive_path(version).write_bytes(data)


if __name__ == "__main__":
    sync()
