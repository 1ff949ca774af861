"""The Python worker's container for running enclave scripts for real: the shared sandbox of the
tests (support.sandbox), under the names the validation pipeline tests use."""

from pathlib import Path

from support.sandbox import Enclave, Run, Started  # noqa: F401

FIXTURES = Path(__file__).resolve().parent
SCRIPTS = FIXTURES.parents[2] / "resources" / "scripts" / "validation_pipeline"
