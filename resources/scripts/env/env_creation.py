"""Builds a Python virtual environment inside the enclave.

Run as "python /input/env_creation.py" with the requirements list mounted at
/input/requirements.txt. The environment is created under /scratch, sees the
image's own packages, gets the requirements installed by pip and is published as
/output/custom_environment.tar.zst; /output/report.json holds the build's output
and the installed packages. env_activation.sh unpacks it where it was built.
"""

import codecs
import json
import re
import shlex
import subprocess

REQUIREMENTS_PATH = "/input/requirements.txt"
SCRIPT_PATH = "/tmp/create_env.sh"
PIP_LIST_PATH = "/tmp/pip_list.json"
REPORT_PATH = "/output/report.json"

CREATE_ENV_SH = r"""set -euo pipefail

# timed LABEL COMMAND: runs the command line COMMAND and reports how long it took.
timed() {
    echo "Starting '$1'"
    echo "Running $2"
    local start=$SECONDS
    eval "$2"
    echo "Completed in $((SECONDS - start)) seconds"
}

# prepend NAME FILE...: puts the directories of the files, sorted and each once,
# in front of the path list NAME.
prepend() {
    local name=$1 dirs
    shift
    dirs=$(for f in "$@"; do dirname "$f"; done | LC_ALL=C sort -u | paste -sd: -)
    if [ -n "$dirs" ]; then export "$name=$dirs${!name:+:${!name}}"; fi
}

# git serves requirements that come from git repositories.
shopt -s nullglob
prepend PATH /nix/store/*git*/bin/* /nix/store/*zstd*/bin/*
prepend LD_LIBRARY_PATH /nix/store/*zlib*/lib/libz.so /nix/store/*gcc*/lib/libstdc++.so
# The image's own packages stay visible in the environment.
PYTHONPATH=$(python -c 'import sys; print(sys.path[-1])')
export PYTHONPATH

python -m venv --system-site-packages /scratch/custom_environment
source /scratch/custom_environment/bin/activate
timed 'pip install requirements' 'pip install -r /input/requirements.txt'
pip list --format=json > /tmp/pip_list.json
timed 'compress virtual environment' 'tar -cf - -C /scratch custom_environment | zstd -19 -T0 -o /scratch/custom_environment.tar.zst'
timed 'move environment to output' 'mv /scratch/custom_environment.tar.zst /output'
"""

# The requirements list may name packages in any form pip accepts on a requirement
# line (names with versions and markers, archive and git URLs), but it may not
# change where pip looks for packages or what else pip reads: options such as
# --index-url, --extra-index-url, --find-links, --trusted-host, -r, -c and -e, and
# ${NAME} references, which pip fills in from the environment, are refused before
# anything runs. Only the options below are accepted: they choose or check the
# distributions of the named packages.
ALLOWED_OPTIONS = {
    "--hash": True,  # name: whether the option takes a value
    "--require-hashes": False,
    "--pre": False,
    "--prefer-binary": False,
    "--only-binary": True,
    "--no-binary": True,
}
COMMENT_RE = re.compile(r"(^|\s+)#.*$")
ENV_VAR_RE = re.compile(r"\$\{[A-Z0-9_]+\}")
# pip decodes a requirements file by the coding declaration it finds in a comment on one of
# the first two lines (unless the file starts with a UTF-8 byte-order mark). A file declared
# in any other encoding than UTF-8 would reach pip as other text than the one checked here.
CODING_RE = re.compile(rb"coding[:=]\s*([-\w.]+)")


def declared_encoding(data):
    """(line number, encoding name) of the coding declaration pip honours, or None."""
    if data.startswith(codecs.BOM_UTF8):
        return None
    for number, line in enumerate(data.split(b"\n")[:2], start=1):
        match = CODING_RE.search(line)
        if line[:1] == b"#" and match:
            return number, match.group(1).decode("ascii")
    return None


def is_utf8(name):
    try:
        return codecs.lookup(name).name == "utf-8"
    except LookupError:
        return False


def logical_lines(text):
    """Yields (number, line) as pip reads a requirements file: lines ending in a
    backslash continue on the next one, comments and blank lines are dropped."""
    joined, first = [], None
    for number, line in enumerate(text.splitlines(), start=1):
        if line.endswith("\\") and not COMMENT_RE.match(line):
            if not joined:
                first = number
            joined.append(line.strip("\\"))
            continue
        if COMMENT_RE.match(line):
            line = " " + line
        if joined:
            line, number, joined = "".join(joined) + line, first, []
        line = COMMENT_RE.sub("", line).strip()
        if line:
            yield number, line
    if joined:
        line = COMMENT_RE.sub("", "".join(joined)).strip()
        if line:
            yield first, line


def line_problem(line):
    """What makes a logical requirements line unacceptable, or None."""
    if ENV_VAR_RE.search(line):
        return "references an environment variable"
    words = line.split(" ")
    start = next((i for i, w in enumerate(words) if w.startswith("-")), len(words))
    if any(w.startswith("-") for w in " ".join(words[:start]).split()):
        return "holds an option not separated by a blank"
    try:
        options = shlex.split(" ".join(words[start:]))
    except ValueError as error:
        return f"cannot be split into options ({error})"
    takes_value = False
    for option in options:
        if takes_value:
            takes_value = False
            continue
        name, equals, _ = option.partition("=")
        if name not in ALLOWED_OPTIONS:
            return f"uses the option '{name}', which is not accepted"
        takes_value = ALLOWED_OPTIONS[name] and not equals
    return None


def check_requirements(path):
    """Raises when the requirements file holds anything but requirement lines."""
    with open(path, "rb") as file:
        data = file.read()
    declaration = declared_encoding(data)
    if declaration and not is_utf8(declaration[1]):
        number, name = declaration
        raise RuntimeError(
            f"Requirements line {number} declares the encoding '{name}'; only UTF-8 is accepted"
        )
    try:
        text = data.decode("utf-8-sig")
    except UnicodeDecodeError:
        raise RuntimeError("Requirements are not UTF-8 text") from None
    for number, line in logical_lines(text):
        problem = line_problem(line)
        if problem:
            raise RuntimeError(f"Requirements line {number} {problem}: {line}")


def main():
    check_requirements(REQUIREMENTS_PATH)
    with open(SCRIPT_PATH, "w") as file:
        file.write(CREATE_ENV_SH)
    shell = subprocess.run(
        ["bash", SCRIPT_PATH],
        capture_output=True,
        encoding="utf-8",
        errors="replace",
    )
    if shell.returncode != 0:
        raise RuntimeError(
            f"Environment creation failed, out={shell.stdout} err={shell.stderr}"
        )
    with open(PIP_LIST_PATH) as file:
        pip_list = json.load(file)
    report = {
        "create_env_stdout_log": shell.stdout,
        "create_env_stderr_log": shell.stderr,
        "pip_list": pip_list,
    }
    with open(REPORT_PATH, "w") as file:
        json.dump(report, file)


if __name__ == "__main__":
    main()
