"""The environment-creation and activation scripts, run as the enclave runs them."""

import json
import re
import subprocess

import pytest

from env_sandbox import ENCLAVE_PATH, ENV_ACTIVATION, ENV_CREATION, activate, create_environment


def step_lines(output: str) -> list[str]:
    """The lines of the timed steps, with the durations blanked."""
    lines = [line for line in output.splitlines()
             if line.startswith(("Starting '", "Running ", "Completed in "))]
    return [re.sub(r"^Completed in \d+ seconds$", "Completed in N seconds", line) for line in lines]


def timed(label: str, command: str) -> list[str]:
    return [f"Starting '{label}'", f"Running {command}", "Completed in N seconds"]


# --- creation -------------------------------------------------------------------------


def test_creation_publishes_archive_and_report(validation_environment):
    assert sorted(p.name for p in validation_environment.iterdir()) == [
        "custom_environment.tar.zst", "report.json"]

    report = json.loads((validation_environment / "report.json").read_text())
    assert list(report) == ["create_env_stdout_log", "create_env_stderr_log", "pip_list"]
    assert {"name": "qj_validation", "version": "0.2.1"} in report["pip_list"]
    assert step_lines(report["create_env_stdout_log"]) == [
        *timed("pip install requirements", "pip install -r /input/requirements.txt"),
        *timed("compress virtual environment", "tar -cf - -C /scratch custom_environment"
               " | zstd -19 -T0 -o /scratch/custom_environment.tar.zst"),
        *timed("move environment to output", "mv /scratch/custom_environment.tar.zst /output"),
    ]

    listing = subprocess.run(
        "zstd -dc custom_environment.tar.zst | tar -tf -", shell=True, check=True,
        cwd=validation_environment, capture_output=True, text=True).stdout.splitlines()
    assert all(entry.startswith("custom_environment/") for entry in listing)
    assert "custom_environment/bin/activate" in listing
    assert any(entry.endswith("site-packages/qj_validation/__init__.py") for entry in listing)


def test_failed_installation_fails_with_the_shell_output(enclave):
    created = create_environment(enclave, "qj_validation==9.9.9\n")
    assert created.returncode != 0
    prefix = "RuntimeError: Environment creation failed, out="
    out, err = created.stderr[created.stderr.index(prefix) + len(prefix):].split(" err=", 1)
    assert step_lines(out)[:2] == ["Starting 'pip install requirements'",
                                   "Running pip install -r /input/requirements.txt"]
    assert "compress virtual environment" not in out
    assert "No matching distribution found for qj_validation==9.9.9" in err
    assert list(enclave.path("/output").iterdir()) == []


def test_missing_requirements_fail_before_anything_runs(enclave):
    enclave.write("/input/env_creation.py", ENV_CREATION)
    created = enclave.run("python", "/input/env_creation.py")
    assert created.returncode != 0
    assert "No such file or directory: '/input/requirements.txt'" in created.stderr
    assert not enclave.path("/tmp/create_env.sh").exists()
    assert list(enclave.path("/output").iterdir()) == []


def test_option_lines_are_refused_before_pip_runs(enclave):
    created = create_environment(
        enclave, "qj_validation==0.2.1\n--extra-index-url https://example.invalid/simple\n")
    assert created.returncode != 0
    assert ("RuntimeError: Requirements line 2 uses the option '--extra-index-url', which is not"
            " accepted: --extra-index-url https://example.invalid/simple") in created.stderr
    assert not enclave.path("/tmp/create_env.sh").exists()
    assert list(enclave.path("/scratch").iterdir()) == []
    assert list(enclave.path("/output").iterdir()) == []


# --- the requirements check -----------------------------------------------------------


@pytest.mark.parametrize("text", [
    "",
    "qj_validation==0.1.4",
    "qj_validation==0.2.1\n",
    "# pinned\n\npandas>=2 ; python_version >= '3.10'  # data frames\nnumpy[extra]~=1.26\n",
    "demo @ https://files.example/demo-1.0-py3-none-any.whl\n",
    "git+https://git.example/demo.git@v1#egg=demo\n",
    "demo==1.0 --hash=sha256:00ff --hash sha256:11ee\n",
    "demo==1.0 \\\n    --hash=sha256:00ff\n",
    "--require-hashes\n--only-binary :all:\n--no-binary=demo\n--prefer-binary\n--pre\ndemo\n",
    "\ufeffdemo==1.0\n",
])
def test_requirement_lines_are_accepted(creation, tmp_path, text):
    path = tmp_path / "requirements.txt"
    path.write_text(text)
    creation.check_requirements(path)


@pytest.mark.parametrize("text, problem", [
    ("--index-url https://x.example/simple\n", "line 1 uses the option '--index-url'"),
    ("-i https://x.example/simple\n", "line 1 uses the option '-i'"),
    ("demo\n--extra-index-url=https://x.example\n", "line 2 uses the option '--extra-index-url'"),
    ("--find-links /tmp\n", "line 1 uses the option '--find-links'"),
    ("demo --trusted-host x.example\n", "line 1 uses the option '--trusted-host'"),
    ("-r /etc/passwd\n", "line 1 uses the option '-r'"),
    ("-c constraints.txt\n", "line 1 uses the option '-c'"),
    ("-e git+https://git.example/demo.git#egg=demo\n", "line 1 uses the option '-e'"),
    ("--index\n", "line 1 uses the option '--index'"),  # pip would take the abbreviation
    ("demo==1.0 --hash=sha256:00 '--index-url' x\n", "line 1 uses the option '--index-url'"),
    ("demo==1.0 --hash=sha256:00 --no-index\n", "line 1 uses the option '--no-index'"),
    ("# note \\\ndemo \\\n--index-url \\\n https://x.example\n", "line 2 uses the option '--index-url'"),
    ("demo\t--index-url=https://x.example\n", "line 1 holds an option not separated"),
    ("demo @ https://x.example/${HOME}/demo.whl\n", "line 1 references an environment variable"),
    ("demo --hash='sha256:00\n", "line 1 cannot be split into options"),
])
def test_requirements_that_change_pip_are_refused(creation, tmp_path, text, problem):
    path = tmp_path / "requirements.txt"
    path.write_text(text)
    with pytest.raises(RuntimeError, match=f"^Requirements {re.escape(problem)}"):
        creation.check_requirements(path)


def test_requirements_must_be_utf8(creation, tmp_path):
    path = tmp_path / "requirements.txt"
    path.write_bytes(b"d\xe9mo\n")
    with pytest.raises(RuntimeError, match="^Requirements are not UTF-8 text$"):
        creation.check_requirements(path)


# pip decodes a requirements file by a coding declaration on one of its first two lines; the
# check must read the same text as pip, so only UTF-8 declarations pass.
@pytest.mark.parametrize("data, problem", [
    (b"# -*- coding: utf-7 -*-\ndemo\n+AC0-r /etc/hostname\n",
     "line 1 declares the encoding 'utf-7'"),
    (b"demo\n# vim: set fileencoding=unicode_escape :\n\\x2dr /etc/hostname\n",
     "line 2 declares the encoding 'unicode_escape'"),
    (b"#coding=latin-1\nd\xe9mo\n", "line 1 declares the encoding 'latin-1'"),
    (b"# coding: no-such-codec\ndemo\n", "line 1 declares the encoding 'no-such-codec'"),
])
def test_coding_declarations_other_than_utf8_are_refused(creation, tmp_path, data, problem):
    path = tmp_path / "requirements.txt"
    path.write_bytes(data)
    with pytest.raises(RuntimeError, match=f"^Requirements {re.escape(problem)}; only UTF-8 is accepted$"):
        creation.check_requirements(path)


@pytest.mark.parametrize("data", [
    b"# -*- coding: utf-8 -*-\ndemo==1.0\n",
    b"# coding: UTF_8\ndemo==1.0\n",
    b"demo==1.0\n\n# coding: utf-7 (third line: pip does not read it)\n",
    b"demo==1.0  # coding: utf-7 (not a comment line of its own)\n",
    b"\xef\xbb\xbf# coding: utf-7 (pip decodes by the byte-order mark)\ndemo==1.0\n",
])
def test_declarations_pip_ignores_or_reads_as_utf8_are_accepted(creation, tmp_path, data):
    path = tmp_path / "requirements.txt"
    path.write_bytes(data)
    creation.check_requirements(path)


def test_utf7_smuggled_option_never_reaches_pip(enclave):
    created = create_environment(enclave, b"# -*- coding: utf-7 -*-\n+AC0-r /etc/hostname\n")
    assert created.returncode != 0
    assert ("RuntimeError: Requirements line 1 declares the encoding 'utf-7'; only UTF-8 is"
            " accepted") in created.stderr
    assert not enclave.path("/tmp/create_env.sh").exists()
    assert list(enclave.path("/output").iterdir()) == []


# --- activation -----------------------------------------------------------------------

PROBE = """\
import importlib.util, json, os, sys
import qj_validation
print("PROBE " + json.dumps({
    "argv": sys.argv,
    "prefix": sys.prefix,
    "PATH": os.environ.get("PATH"),
    "LD_LIBRARY_PATH": os.environ.get("LD_LIBRARY_PATH"),
    "PYTHONPATH": os.environ.get("PYTHONPATH"),
    "qj_validation": qj_validation.__version__,
    "pandas": importlib.util.find_spec("pandas") is not None,
    "archive_left": os.path.exists("/scratch/custom_environment.tar.zst"),
}))
sys.exit(int(os.environ.get("PROBE_EXIT", "0")))
"""

STORE = {  # store entries of the image: file -> what it links to
    "b2-git-2.44/bin/git": "/usr/bin/true",
    "b2-git-2.44/bin/git-upload-pack": "/usr/bin/true",
    "a1-zstd-1.5/bin/zstd": "/usr/bin/zstd",
    "c3-gitweb/share/gitweb": "/usr/bin/true",
    "d4-python-3.11/bin/python": "/usr/bin/true",
    "e5-zlib-1.3/lib/libz.so": "/usr/lib/x86_64-linux-gnu/libz.so.1",
    "f6-gcc-12.3.0-lib/lib/libstdc++.so": "/usr/lib/x86_64-linux-gnu/libstdc++.so.6",
}


def probe(result) -> dict:
    line = next(line for line in result.stdout.splitlines() if line.startswith("PROBE "))
    return json.loads(line[len("PROBE "):])


@pytest.mark.parametrize("store, ld_library_path, path, libraries", [
    ({}, None, ENCLAVE_PATH, None),
    (STORE, "/prev/lib",
     "/nix/store/a1-zstd-1.5/bin:/nix/store/b2-git-2.44/bin:" + ENCLAVE_PATH,
     "/nix/store/e5-zlib-1.3/lib:/nix/store/f6-gcc-12.3.0-lib/lib:/prev/lib"),
])
def test_activation_runs_the_script_inside_the_environment(
        enclave, validation_environment, store, ld_library_path, path, libraries):
    for file, target in store.items():
        enclave.path(f"/nix/store/{file}").parent.mkdir(parents=True, exist_ok=True)
        enclave.path(f"/nix/store/{file}").symlink_to(target)
    system_packages = enclave.run("python", "-c", "import sys; print(sys.path[-1])").stdout.strip()
    enclave.write("/input/probe.py", PROBE)
    env = {"LD_LIBRARY_PATH": ld_library_path} if ld_library_path else {}

    result = activate(enclave, validation_environment, "/input/probe.py", "ignored", "too",
                      env=env)

    assert result.returncode == 0, result.stderr
    assert step_lines(result.stdout) == [
        *timed("copy environment to scratch",
               "cp /input/custom_environment/custom_environment.tar.zst /scratch"),
        *timed("decompress environment",
               "zstd -dc /scratch/custom_environment.tar.zst | tar -xf - -C /scratch"),
        *timed("remove compressed environment", "rm /scratch/custom_environment.tar.zst"),
    ]
    assert probe(result) == {
        "argv": ["/input/probe.py"],
        "prefix": "/scratch/custom_environment",
        "PATH": "/scratch/custom_environment/bin:" + path,
        "LD_LIBRARY_PATH": libraries,
        "PYTHONPATH": system_packages,
        "qj_validation": "0.2.1",
        "pandas": True,
        "archive_left": False,
    }


def test_activation_passes_on_the_script_exit_status(enclave, validation_environment):
    enclave.write("/input/probe.py", PROBE)
    result = activate(enclave, validation_environment, "/input/probe.py", env={"PROBE_EXIT": "3"})
    assert result.returncode == 3
    assert "PROBE " in result.stdout


@pytest.mark.parametrize("mount_environment, args, error", [
    (False, ["/input/probe.py"], "custom_environment.tar.zst"),
    (True, [], "$1: unbound variable"),
])
def test_activation_fails_before_the_script_without_its_inputs(
        enclave, validation_environment, tmp_path, mount_environment, args, error):
    enclave.write("/input/probe.py", PROBE)
    environment = validation_environment if mount_environment else tmp_path / "empty"
    environment.mkdir(exist_ok=True)
    result = activate(enclave, environment, *args)
    assert result.returncode != 0
    assert error in result.stderr
    assert "PROBE " not in result.stdout


def test_both_scripts_prepare_the_shell_alike(creation):
    """The creation script's shell preamble is the activation script's."""
    def preamble(text: str) -> list[str]:
        start = text.index("set -euo pipefail")
        end = text.index("export PYTHONPATH", start)
        return [line for line in text[start:end].splitlines() if not line.startswith("#")]

    assert preamble(creation.CREATE_ENV_SH) == preamble(ENV_ACTIVATION.read_text())
