"""The memory the Spark packages size their sessions after, in an enclave whose cgroup memory file
and machine the test sets: the container's limit, or without one the memory the machine has
available."""

import pytest

from pipeline_fixtures.enclave import CGROUP_V1_UNLIMITED, GIB, MACHINE
from pipeline_fixtures.fixtures import enclave  # noqa: F401
from support.resources import ROOT

import pack_archive  # noqa: E402,I001 - tools/, which support.resources puts on the path

SOURCES = ROOT / "packages" / "spark"
# Build: (its source roots, the function of its `utils` giving the memory). The media-insights
# build is that of media-insights rooms; the audience-builder one that of RA-vazev rooms and data labs.
BUILDS = {
    "media-insights": ([SOURCES / "common"], "memory_limit"),
    "audience-builder": ([SOURCES / "common", SOURCES / "profiles" / "ab_v7"], "container_memory"),
}
# The memory file of each kind, on the machine of MACHINE: (cgroup version, memory limit as cgroup
# shows it (None: no file), the memory counted)
MEMORY_CASES = {
    "v2-limit": (2, str(5 * GIB), 5 * GIB),
    "v2-max": (2, "max", MACHINE[1]),
    "v1-limit": (1, str(3 * GIB), 3 * GIB),
    "v1-unlimited": (1, CGROUP_V1_UNLIMITED, MACHINE[1]),
    "v1-machine-memory": (1, str(MACHINE[0]), MACHINE[1]),
    "no-cgroup": (2, None, 4 * GIB),
}


@pytest.mark.parametrize("version, limit, memory", MEMORY_CASES.values(), ids=MEMORY_CASES)
@pytest.mark.parametrize("build", BUILDS)
def test_memory_from_the_memory_limit(enclave, build, version, limit, memory):
    """Without a limit ("max" in cgroup v2, in cgroup v1 a limit at or beyond the machine's memory)
    the memory the machine has available counts; without a cgroup file 4 GiB are assumed."""
    roots, function = BUILDS[build]
    for name, data in pack_archive.collect(roots).items():
        enclave.write(f"/package/qj_media_dcr/{name}", data)
    enclave.set_machine_memory(*MACHINE)
    enclave.set_memory_limit(limit, version)
    program = f"import sys; sys.path.insert(0, '/package'); from qj_media_dcr import utils; print(utils.{function}())"
    run = enclave.run(["python3", "-c", program])
    assert run.status == 0, run.log
    assert int(run.log.splitlines()[-1]) == memory
