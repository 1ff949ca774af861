"""The version numbers of each family as the tree states them: a version is a directory vN/ holding
version.hpp below the family's directory (as the build's generator finds them). A test that means the
latest version takes it from here, so that a new version directory touches no test; a test of a
particular version keeps its number. UNKNOWN_VERSION is a version number that no family's list reaches,
UNKNOWN_TAG its tag."""

from pathlib import Path

_SOURCES = Path(__file__).resolve().parents[2] / "src" / "vob"

# The directory below src/vob that holds each family's version directories.
_DIRECTORIES = {
    "ab_media": "ab_media",
    "data_lab": "data_lab",
    "data_science": "data_science",
    "lookalike_media_compute": "lookalike_media/v3/compute",
    "lookalike_media_room": "lookalike_media",
    "media_insights": "media_insights",
}
# The version a family declares itself after the ones found (its directory holds no version.hpp).
_ENVELOPES = {"lookalike_media_room": [3]}

UNKNOWN_VERSION = 999
UNKNOWN_TAG = f"v{UNKNOWN_VERSION}"


def numbers(family):
    """The family's version numbers, oldest first."""
    found = sorted(int(path.parent.name[1:]) for path in (_SOURCES / _DIRECTORIES[family]).glob("v*/version.hpp")
                   if path.parent.name[1:].isdigit()) + _ENVELOPES.get(family, [])
    assert found and UNKNOWN_VERSION > found[-1], (family, found)
    return found


def latest(family):
    return numbers(family)[-1]


def unknown_variant(family):
    """The start of the error that reading UNKNOWN_TAG as one of the family's versions gives:
    "unknown variant `v999`, expected one of `v0`, `v1`" (the position follows it)."""
    return (f"unknown variant `{UNKNOWN_TAG}`, expected one of "
            + ", ".join(f"`v{number}`" for number in numbers(family)))
