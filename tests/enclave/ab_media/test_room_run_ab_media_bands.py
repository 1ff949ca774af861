"""One RA-vazev room of each older version band (versions 0-1, 2-3, 4-5) created and compiled by the
module and run node by node as the platform runs it, on its main road: the advertiser's audiences
and the publisher's matching through the room's validation and ingestion into the overlap and its
statistics (each container node starts a JVM: the road is kept short). Each container node runs with
exactly the mounts, scripts, package archive and room settings that the compiler placed into the
room, so compiler and enclave code of every band are proven to agree."""

import json

import pytest

import _vob_py
import ab_world as world
from ab_enclave import STANDINS

from support.room_runner import RoomRunner
from support.standins import build_wheel
from test_room_run_ab_media_v7 import DRIVER, PYTHON, room_request

# The compiler refuses the versions it does not build yet with one of these texts.
NOT_BUILT = ("is not built yet", "cannot be compiled yet")


def compile_room(version: int) -> bytes:
    request = room_request(enableRemarketing=True)
    try:
        stored = _vob_py.create_ab_media_dcr_serialized(json.dumps({f"v{version}": request}))
        return _vob_py.compile_ab_media_dcr_serialized(stored)
    except OSError as error:
        if any(text in str(error) for text in NOT_BUILT):
            pytest.skip(f"the module does not compile RA-vazev rooms of version {version} yet: {error}")
        raise


@pytest.mark.parametrize("version", [0, 2, 4], ids=["versions 0-1", "versions 2-3", "versions 4-5"])
def test_uploads_flow_into_the_overlap_statistics(tmp_path, version):
    room = compile_room(version)
    # Rooms whose Python environment pins the Howso Engine get an empty stand-in of that version
    # (their main road never imports it).
    howso = tmp_path / "howso-source"
    howso.mkdir()
    (howso / "__init__.py").write_text("")
    (tmp_path / "wheels").mkdir()
    build_wheel(howso, "howso_engine", "30.0.8", tmp_path / "wheels")

    runner = RoomRunner(room, tmp_path, static_content=(DRIVER,), container=(PYTHON,),
                        image=(STANDINS / "kelvarion_util",),
                        task_env={"OMP_NUM_THREADS": "1", "SPARK_LOCAL_IP": "127.0.0.1",
                                  "SPARK_MEMORY": str(2 * 1024**3)})
    run = runner.run(["compute_overlap_statistics"], uploads={
        "audiences": world.csv_bytes(world.audiences()), "matching": world.csv_bytes(world.matching())}, timeout=900)

    assert run.failed is None, f"{run.failed.id} failed:\n{run.failed.log}"
    ran = list(run.nodes)
    assert len(ran) == len(set(ran))
    assert ran.index("audiences_validation") < ran.index("compute_overlap") < ran.index("compute_overlap_statistics")
    if version <= 1:
        # Versions 0 and 1 ingest the uploads themselves, the audiences after their validation.
        assert ran.index("audiences_validation") < ran.index("ingest_audiences") < ran.index("compute_overlap")
        assert ran.index("ingest_matching") < ran.index("compute_overlap")

    # "A" matches 150 publisher users, "B" 50, "C b" 2; only "A" rounds above 0.
    counts = json.loads((run.output("compute_overlap") / "overlap.metadata.json").read_text())["audiences"]
    assert {t: (c["advertiser_count"], c["overlap_count"]) for t, c in counts.items()} == {
        "A": (150, 150), "B": (60, 50), "C b": (2, 2)}
    assert json.loads((run.output("compute_overlap_statistics") / "overlap.json").read_text()) == {
        "overlap_statistics": [{"audience_type": "A", "overlap_size": 200, "advertiser_size": 200}]}

