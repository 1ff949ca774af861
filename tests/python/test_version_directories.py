"""cmake/version_instances.cmake on trees of its own: a family's versions are its version
directories vN/, the list and the oldest and latest number follow from them, the exceptions
(ENVELOPE, RANGE) are arguments, and a directory that is no version stops the configure with a
line that names it. Each case configures a small project with the generator alone."""

import shutil
import subprocess
from pathlib import Path

import pytest

GENERATOR = Path(__file__).resolve().parents[2] / "cmake" / "version_instances.cmake"

pytestmark = pytest.mark.skipif(shutil.which("cmake") is None, reason="cmake is not installed")


def configure(tmp_path, directories, call):
    """Configures a project whose family "toy" has the given directories below src/vob/toy (a
    name ending in "/" is a directory without version.hpp) and states its versions with `call`,
    the arguments of vob_version_instances after the family."""
    for name in directories:
        directory = tmp_path / "src" / "vob" / "toy" / name.rstrip("/")
        directory.mkdir(parents=True)
        if not name.endswith("/"):
            (directory / "version.hpp").write_text("#pragma once\n")
    (tmp_path / "CMakeLists.txt").write_text(f"""cmake_minimum_required(VERSION 3.24)
project(toy LANGUAGES NONE)
add_library(vob_toy INTERFACE)
include({GENERATOR.as_posix()})
vob_version_instances(toy {call})
""")
    return subprocess.run(["cmake", "-S", str(tmp_path), "-B", str(tmp_path / "build")], capture_output=True,
                          text=True)


def generated(tmp_path, name):
    return (tmp_path / "build" / "generated" / "vob" / "toy" / name).read_text()


def test_the_directories_are_the_list_oldest_first(tmp_path):
    done = configure(tmp_path, ["v2", "v10", "v0", "views/", "v1x/"], "NAME version CODE toy::Code<{N}>")
    assert done.returncode == 0, done.stderr
    numbers = generated(tmp_path, "version_numbers.hpp")
    assert "namespace vob::toy {" in numbers
    assert "inline constexpr unsigned oldest_version = 0;\ninline constexpr unsigned latest_version = 10;\n" in numbers
    listed = generated(tmp_path, "version_list.hpp")
    assert ('#include "vob/toy/v0/version.hpp"\n#include "vob/toy/v2/version.hpp"\n'
            '#include "vob/toy/v10/version.hpp"\n') in listed
    assert ('static_assert(v10::Version::number == 10, '
            '"src/vob/toy/v10/version.hpp: its Version is not numbered 10");') in listed
    assert "using VersionsFound = version_frame::Versions<v0::Version, v2::Version, v10::Version>;" in listed
    assert generated(tmp_path, "version_code.inc").endswith(
        "template struct toy::Code<0>;\ntemplate struct toy::Code<2>;\ntemplate struct toy::Code<10>;\n")


@pytest.mark.parametrize("directories, call, line", [
    (["v0", "v1", "v2/"], "NAME version",
     "src/vob/toy/v2/ holds no version.hpp: every version directory declares its version there"),
    (["v0", "v01"], "NAME version",
     "src/vob/toy/v01/: a version directory is named v<N> with no zero before the number"),
    # An envelope's directory is no version of the list it is named in, nor of any other.
    (["v0", "v1/"], "NAME version ENVELOPE 2",
     "src/vob/toy/v1/ holds no version.hpp: every version directory declares its version there"),
    (["views/"], "NAME version", "src/vob/toy/ holds no version directory v<N>/"),
    (["v3", "v4"], "NAME version RANGE old FROM 4 RANGE new FROM 5",
     "RANGE old FROM 4: a range is a name, then FROM a number above the last range's (the first at or "
     "below the oldest version, 3), then CLASSES and CODE; unknown arguments: "),
])
def test_a_directory_that_is_no_version_stops_the_configure_naming_it(tmp_path, directories, call, line):
    done = configure(tmp_path, directories, call)
    assert done.returncode != 0
    # One line, as CMake prints it, that names the directory.
    assert any(line in printed for printed in done.stderr.splitlines()), done.stderr


def test_an_envelope_counts_among_the_numbers_but_is_declared_by_the_family(tmp_path):
    done = configure(tmp_path, ["v0", "v1", "v2/compute/v0"], "NAME room ENVELOPE 2 CODE toy::Room<{N}>")
    assert done.returncode == 0, done.stderr
    assert "inline constexpr unsigned latest_version = 2;" in generated(tmp_path, "room_numbers.hpp")
    assert "using VersionsFound = version_frame::Versions<v0::Version, v1::Version>;" in generated(
        tmp_path, "room_list.hpp")
    assert generated(tmp_path, "room_code.inc").endswith("template struct toy::Room<0>;\ntemplate struct toy::Room<1>;\n")
    # The computations below the envelope are a list of their own, in the namespace of their directory.
    computations = tmp_path / "computations"
    done = configure(computations, ["v0", "v1", "v2/compute/v0"], "NAME version VERSIONS_IN v2/compute")
    assert done.returncode == 0, done.stderr
    listed = generated(computations, "version_list.hpp")
    assert '#include "vob/toy/v2/compute/v0/version.hpp"' in listed and "namespace vob::toy::v2::compute {" in listed


def test_ranges_compile_their_own_classes_and_give_their_first_version(tmp_path):
    done = configure(tmp_path, ["v4", "v5", "v9", "v10"],
                     'NAME version PER_SLICE 3 INCLUDE toy.hpp JSON "toy::Room<{N}>" CLASSES "toy::Shared<{N}>" '
                     'RANGE old_model FROM 4 CLASSES "toy::Old<{N}>" RANGE model FROM 9 CLASSES "toy::New<{N}>"')
    assert done.returncode == 0, done.stderr
    assert ("inline constexpr unsigned old_model_from = 4;\ninline constexpr unsigned model_from = 9;\n"
            in generated(tmp_path, "version_numbers.hpp"))
    declared = generated(tmp_path, "version_json.hpp")
    assert ("extern template struct toy::Shared<5>;\nextern template struct toy::Old<5>;\n"
            "extern template struct toy::Shared<9>;\nextern template struct toy::New<9>;\n") in declared
    assert "VOB_JSON_EXTERN(toy::Room<10>);" in declared
    first, second = generated(tmp_path, "version_json_slice1.cpp"), generated(tmp_path, "version_json_slice2.cpp")
    assert "template struct toy::Old<9>" not in first and "template struct toy::New<9>;" in first
    assert "template struct toy::New<10>;\nVOB_JSON_INSTANTIATE(toy::Room<10>);" in second
