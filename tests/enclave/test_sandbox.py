"""The throwaway root of the enclave tests runs the interpreter that runs the tests, with the
packages it sees, also when that interpreter is a virtual environment's, wherever it lives."""

import json
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

from support.sandbox import Enclave, require_namespaces

TESTS = Path(__file__).resolve().parents[1]


def test_the_tests_packages_are_the_images_system_packages(tmp_path):
    import pandas

    enclave = Enclave(tmp_path)
    probe = "import sys, pandas, pytest; print(pandas.__version__, sys.version_info[:2] == {})".format(
        tuple(sys.version_info[:2]))
    run = enclave.run(["python", "-c", probe])
    assert (run.status, run.log) == (0, f"{pandas.__version__} True\n")
    # An environment built inside with the system packages, as the environment scripts build
    # theirs, sees them too.
    nested = enclave.run(["sh", "-c", "python -m venv --without-pip --system-site-packages /scratch/env"
                          " && /scratch/env/bin/python -c 'import pandas, sys; print(sys.prefix)'"])
    assert (nested.status, nested.log) == (0, "/scratch/env\n")


def test_a_virtual_environment_under_tmp_is_visible_inside(tmp_path):
    require_namespaces()
    venv = tmp_path / "venv"  # below /tmp, which the root has its own of
    subprocess.run([sys.executable, "-m", "venv", "--without-pip", str(venv)], check=True)
    site = subprocess.run([venv / "bin" / "python", "-c", "import site; print(site.getsitepackages()[0])"],
                          capture_output=True, text=True, check=True).stdout.strip()
    Path(site, "only_in_the_venv.py").write_text("WHERE = 'venv'\n")
    driver = textwrap.dedent(f"""
        import json, sys
        sys.path.insert(0, {str(TESTS)!r})
        from pathlib import Path
        from support.sandbox import Enclave
        run = Enclave(Path({str(tmp_path / "enclave")!r})).run(
            ["python", "-c", "import only_in_the_venv, sys; print(only_in_the_venv.WHERE, sys.prefix == sys.base_prefix)"])
        print(json.dumps([run.status, run.log]))
    """)
    # The test's own packages are not in this environment: the driver needs none of them.
    result = subprocess.run([venv / "bin" / "python", "-c", driver], capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout) == [0, "venv True\n"]


def test_the_roots_tmp_stays_its_own(tmp_path):
    enclave = Enclave(tmp_path)
    run = enclave.run(["sh", "-c", "ls -A /tmp /output; touch /tmp/x"])
    assert (run.status, run.log) == (0, "/output:\n\n/tmp:\n")
    assert [p.name for p in enclave.path("/tmp").iterdir()] == ["x"]


@pytest.mark.parametrize("path", ["/usr", "/.host/site/0"])
def test_host_directories_are_read_only(tmp_path, path):
    run = Enclave(tmp_path).run(["sh", "-c", f"touch {path}/written"])
    assert run.status != 0 and "Read-only file system" in run.log
