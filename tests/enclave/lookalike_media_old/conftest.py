"""Fixtures of the enclave tests of lookalike-media rooms of versions 0 to 2."""

import json
import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# One thread per model fit: the tests share a busy machine.
os.environ.setdefault("OMP_NUM_THREADS", "1")

from lmo_room import LookalikeRoom, world  # noqa: E402
from support.sandbox import require_namespaces  # noqa: E402


@pytest.fixture(scope="session")
def namespaces():
    require_namespaces()


@pytest.fixture(scope="session")
def rooms(tmp_path_factory, namespaces):
    """`rooms(version)`: a room of that version on `world` (with demographics, without embeddings)
    after every computation of its main road has run once; `logs` holds each run's log."""
    made = {}

    def make(version):
        if version not in made:
            room = LookalikeRoom(tmp_path_factory.mktemp(f"lmo_v{version}"), version)
            world.upload_all(room)
            room.upload("activated_audiences.json", json.dumps(world.ACTIVATED))
            room.upload("requested_audience.json", json.dumps({"audienceType": "A", "reach": 10.0}))
            room.logs = {}
            for node in room.pipeline():
                run = room.run(node)
                assert run.status == 0, f"{node}:\n{run.log}"
                room.logs[node] = run.log
            made[version] = room
        return made[version]

    return make
