"""Fixtures of the lookalike-media enclave tests."""

import json
import subprocess
import sys

import pytest

import world
from lm_enclave import ARCHIVE_ROOTS, STANDINS, LookalikeRoom, pack_archive, room_config
from support.packages import import_fresh


def _namespaces_work() -> bool:
    try:
        return subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"],
                              capture_output=True, timeout=30).returncode == 0
    except (OSError, subprocess.SubprocessError):
        return False


@pytest.fixture(scope="session")
def namespaces():
    if not _namespaces_work():
        pytest.skip("needs user and mount namespaces (unshare)")


@pytest.fixture(scope="session")
def room(tmp_path_factory, namespaces):
    """A compute version 1 room of `world` (with demographics, without embeddings, model
    evaluations and debug mode on) after every computation has run once; `logs` holds each
    computation's log."""
    room = LookalikeRoom(tmp_path_factory.mktemp("lm_v1"), 1, room_config(world.EVALUATION, debug=True))
    world.upload_all(room)
    room.upload("activated_audiences.json", json.dumps(world.ACTIVATED))
    room.upload("requested_audience.json", json.dumps({"audienceType": "A", "reach": 10.0}))
    room.logs = {}
    for node in world.PIPELINE:
        run = room.run(node)
        assert run.status == 0, f"{node}:\n{run.log}"
        room.logs[node] = run.log
    return room


@pytest.fixture(scope="session")
def package(tmp_path_factory):
    """The package of compute versions 1 and 2 imported in this process (with the stand-in of the
    platform's utility package), for its pure functions."""
    root = tmp_path_factory.mktemp("lm_package")
    for name, data in pack_archive.collect(ARCHIVE_ROOTS["v1"]).items():
        target = root / "qj_media_dcr" / name
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)
    return import_fresh("qj_media_dcr", [root, STANDINS])
