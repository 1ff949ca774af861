"""Stand-ins for what the platform's Python worker image provides and this project does not ship:
the maker's utility package `kelvarion_util`, the validation package `qj_validation` (installed by
pip from wheels built here), the row-level validation program "/bin/validate" and, where the test
interpreter lacks it, `psutil`. Each stand-in is written to the contract that the enclave scripts
rely on and lives beside the tests that first needed it."""

from __future__ import annotations

import base64
import hashlib
import shutil
import zipfile
from pathlib import Path

TESTS = Path(__file__).resolve().parents[1]
ENCLAVE_TESTS = TESTS / "enclave"
PIPELINE_FIXTURES = ENCLAVE_TESTS / "pipeline_fixtures"

# The stand-in package of the validation package, and every pinned version of it, as the wheels
# spell it.
QJ_VALIDATION = ENCLAVE_TESTS / "fixtures" / "qj_validation"
PACKAGE_VERSIONS = ["0.1.1rc2", "0.1.2", "0.1.3", "0.1.4", "0.1.5", "0.1.7", "0.1.8", "0.2.1"]
# The parts of the utility package's stand-in (the Spark session; the safe-error context and the
# table-directory reader and writer), laid over one another into one package.
KELVARION_UTIL = (
    PIPELINE_FIXTURES / "site" / "kelvarion_util",
    ENCLAVE_TESTS / "data_science" / "standins" / "kelvarion_util",
)
VALIDATE_PROGRAM = PIPELINE_FIXTURES / "validate.py"
PSUTIL = PIPELINE_FIXTURES / "psutil_standin" / "psutil.py"


def install_kelvarion_util(site_dir: Path) -> Path:
    """Places the utility package's stand-in into the directory `site_dir` (on PYTHONPATH)."""
    target = site_dir / "kelvarion_util"
    for part in KELVARION_UTIL:
        shutil.copytree(part, target, dirs_exist_ok=True, ignore=shutil.ignore_patterns("__pycache__"))
    return target


def build_wheel(source: Path, name: str, version: str, dest: Path) -> Path:
    """A pure-Python wheel of the package directory `source` at `version`."""
    dist_info = f"{name}-{version}.dist-info"
    files = {}
    for path in sorted(source.rglob("*.py")):
        text = path.read_text().replace('__version__ = "0.0.0"', f'__version__ = "{version}"')
        files[f"{name}/{path.relative_to(source).as_posix()}"] = text.encode()
    files[f"{dist_info}/METADATA"] = f"Metadata-Version: 2.1\nName: {name}\nVersion: {version}\n".encode()
    files[f"{dist_info}/WHEEL"] = (
        b"Wheel-Version: 1.0\nGenerator: vob-tests\nRoot-Is-Purelib: true\nTag: py3-none-any\n"
    )
    record = []
    for arcname, data in files.items():
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        record.append(f"{arcname},sha256={digest},{len(data)}")
    record.append(f"{dist_info}/RECORD,,")
    files[f"{dist_info}/RECORD"] = ("\n".join(record) + "\n").encode()

    wheel = dest / f"{name}-{version}-py3-none-any.whl"
    # Fixed times: the same sources give the same bytes (the room runner's environment cache
    # compares wheels by their bytes).
    with zipfile.ZipFile(wheel, "w") as archive:
        for arcname, data in files.items():
            info = zipfile.ZipInfo(arcname, date_time=(1980, 1, 1, 0, 0, 0))
            info.external_attr = 0o600 << 16  # what writestr gives a file named by a string
            archive.writestr(info, data)
    return wheel


def build_validation_wheels(dest: Path) -> Path:
    """A wheel of the validation package's stand-in for every pinned version, in `dest`."""
    dest.mkdir(parents=True, exist_ok=True)
    for version in PACKAGE_VERSIONS:
        build_wheel(QJ_VALIDATION, "qj_validation", version, dest)
    return dest
