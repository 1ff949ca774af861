"""Makes the shared test support code (tests/support) importable as `support` from every test, and
puts the longest test files first."""

import sys
from pathlib import Path

_TESTS = str(Path(__file__).resolve().parent)
if _TESTS not in sys.path:
    sys.path.insert(0, _TESTS)

# The test files that take longest (minutes each: Spark runs in enclave containers), longest first.
# run-tests hands whole files to its worker processes in collection order (pytest-xdist's
# --dist loadfile --no-loadscope-reorder): these files go first, so that the run does not end on one
# worker still busy with a long file while the others have nothing left. Only the order of the
# files changes; a file missing from this list runs in its place after them.
LONGEST_FIRST = (
    "tests/enclave/media_insights/test_media_insights_room.py",
    "tests/enclave/ab_media/test_room_run_ab_media_bands.py",
    "tests/enclave/ab_media/test_room_run_ab_media_v7.py",
    "tests/enclave/test_pipeline_real_files.py",
    "tests/enclave/ab_media/test_ab_scripts_v0.py",
    "tests/enclave/data_lab/test_room_run_data_lab_v15.py",
    "tests/enclave/media_insights_old/test_mio_pipeline.py",
    "tests/enclave/media_insights_old/test_room_run_mi_v0_v3.py",
    "tests/enclave/media_insights/test_room_run_media_insights_v5.py",
    "tests/enclave/ab_media/test_ab_lookalike.py",
    "tests/enclave/data_lab/test_data_lab_old_bootstrap.py",
    "tests/enclave/test_pipeline_large.py",
    "tests/enclave/lookalike_media/test_lm_failures.py",
    "tests/enclave/ab_media/test_ab_scripts.py",
    "tests/enclave/test_pipeline_spark.py",
    "tests/enclave/lookalike_media_old/test_lmo_rooms.py",
    "tests/enclave/test_validation_scripts.py",
    "tests/enclave/test_pipeline_runs.py",
    "tests/enclave/ab_media/test_ab_version6.py",
    "tests/enclave/data_science/test_match_script.py",
    "tests/enclave/test_pipeline_chunks.py",
)


def pytest_collection_modifyitems(items):
    rank = {path: index for index, path in enumerate(LONGEST_FIRST)}
    items.sort(key=lambda item: rank.get(item.nodeid.split("::")[0], len(rank)))
