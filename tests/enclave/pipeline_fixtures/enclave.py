"""The Python worker's container for running enclave scripts for real: the shared sandbox of the
tests (support.sandbox), under the names the validation pipeline tests use."""

from pathlib import Path

from support.sandbox import Enclave, Run, Started  # noqa: F401

FIXTURES = Path(__file__).resolve().parent
SCRIPTS = FIXTURES.parents[2] / "resources" / "scripts" / "validation_pipeline"

GIB = 1024**3
# What cgroup v1 shows as the memory limit of a container that has none.
CGROUP_V1_UNLIMITED = "9223372036854771712"
# A machine (Enclave.set_machine_memory) of 64 GiB of which 1.5 GiB are available: larger than any
# limit the tests set, and with so little available that the memory counted without a limit is told
# apart from every limit, and bounds the chunked validation's workers (128 MiB each, at most 12).
MACHINE = (64 * GIB, 3 * GIB // 2)
