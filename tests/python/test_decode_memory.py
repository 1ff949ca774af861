"""Decoding stored rooms and commits, and the driver's responses, takes memory within a bounded
multiple of the input, whatever shape the input takes: many empty or nearly empty configuration
elements, permissions or modifications (a few bytes each on the wire), many tiny commits, or a
retrieved room's response holding many empty commits, or a response listing many empty published
datasets. Each shape is decoded in a fresh interpreter, and how far its peak resident size rises
during the one call is compared with the input's size. Compiling a media room of many users takes
memory within twice the room it writes plus the stored room."""
import base64
import json
import pickle
import subprocess
import sys

import pytest

from test_verify_exact import delimited

# Reads the pickled call (a function of the module, its arguments and a text its error holds, or
# None for a call that answers), then reports how far the peak resident size rises above the
# resident size before the call and the size of the answer (bytes). Each call decodes its input first and fails right after:
# verify_data_room on the high-level JSON "{}", a retrieved room's response on its unset data_room;
# the published datasets are answered.
#
# The files mapped into the process (the module's code and constants, the interpreter's, the C and
# C++ libraries') are mapped in whole before the call. Otherwise the pages of code the call runs for
# the first time join the resident size during the call, and how many they are depends on the page
# cache, not on the call: the kernel maps the whole of the cached block (folio) a fault lands in, and
# a file written or read in large blocks is cached in large ones. Compiling a lookalike-media room
# of 5,000 users mapped in 2.7 MB of code with the module cached in small blocks (1.68 times the
# compiled room in all) and 6.0 MB with the module written in 2 MB blocks (2.08 times); with the
# files mapped in first it takes 1.32 times whatever the cache holds, the same on the Release and the
# dev build.
CHILD = r"""
import gc
import pickle
import sys

import _vob_py

with open(sys.argv[1], "rb") as pickled:
    function, arguments, expected = pickle.load(pickled)


def status(key):
    # Sizes of this process's memory in /proc/self/status, in bytes. Unlike ru_maxrss, the peak
    # (VmHWM) belongs to this program, not to the process that started it.
    with open("/proc/self/status") as lines:
        for line in lines:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024
    raise SystemExit("no " + key)


def map_in_files():
    # Reads every readable mapping of a file through /proc/self/mem, which maps its pages into the
    # process as the process's own reads would. The reads go to one small buffer, which the heap
    # reuses, so that the allocator is left as it was (a large buffer, freed, would raise glibc's
    # threshold for allocating with mmap).
    with open("/proc/self/maps") as maps:
        mappings = [line.split() for line in maps]
    buffer = memoryview(bytearray(1 << 14))
    with open("/proc/self/mem", "rb", buffering=0) as memory:
        for fields in mappings:
            if len(fields) < 6 or not fields[5].startswith("/") or not fields[1].startswith("r"):
                continue
            start, end = (int(bound, 16) for bound in fields[0].split("-"))
            try:
                memory.seek(start)
                while start < end and (read := memory.readinto(buffer[:end - start])):
                    start += read
            except OSError:
                # A mapping that runs past the end of its file ends where the file does.
                pass


try:
    map_in_files()
except OSError:
    # Without /proc/self/mem the peak counts the pages of code that the call maps in.
    pass
gc.collect()
before = status("VmRSS")
try:
    # Resets the peak to the current size, so that reading the input does not count.
    with open("/proc/self/clear_refs", "w") as clear_refs:
        clear_refs.write("5")
except OSError:
    pass
answer = b""
try:
    answer = getattr(_vob_py, function)(*arguments)
    if expected is not None:
        raise SystemExit("succeeded")
except OSError as error:
    assert expected is not None and expected in str(error), str(error)
print(status("VmHWM") - before, len(answer))
"""

SIZE = 4_000_000


def room(configuration):
    # DataRoom { initial_configuration (5): DataRoomConfiguration { elements (1): ... } }
    return delimited(b"\x2a" + delimited(configuration))


# Each shape's stored DataRoom and commits, about SIZE bytes in all, or the driver's response.
SHAPES = {
    "empty elements": lambda: (room(b"\x0a\x00" * (SIZE // 2)), []),
    "elements with an empty compute node": lambda: (room(b"\x0a\x02\x12\x00" * (SIZE // 4)), []),
    "elements with an empty branch": lambda: (room(b"\x0a\x04\x12\x02\x1a\x00" * (SIZE // 6)), []),
    "elements with an empty attestation": lambda: (room(b"\x0a\x04\x1a\x02\x0a\x00" * (SIZE // 6)), []),
    "empty permissions": lambda: (room(b"\x0a" + delimited(b"\x22" + delimited(b"\x12\x00" * (SIZE // 2)))), []),
    "empty modifications": lambda: (delimited(b"\x0a\x01r"), [delimited(b"\x2a\x00" * (SIZE // 2))]),
    "adds of an empty element": lambda: (delimited(b"\x0a\x01r"), [delimited(b"\x2a\x04\x0a\x02\x0a\x00" * (SIZE // 6))]),
    "tiny commits": lambda: (delimited(b"\x0a\x01r"), [b"\x02\x0a\x00"] * (SIZE // 3)),
    # GcgResponse { retrieve_data_room_response (3): { commits (2): ... } }
    "a retrieved room of empty commits": lambda: delimited(b"\x1a" + delimited(b"\x12\x00" * (SIZE // 2))),
    # GcgResponse { retrieve_published_datasets (9): { published_datasets (1): ... } }, answered by
    # each media family's decompiler.
    **{f"empty published datasets ({family})": lambda: delimited(b"\x4a" + delimited(b"\x0a\x00" * (SIZE // 2)))
       for family in ("media_insights", "lookalike_media", "ab_media")},
}


def call(shape):
    """The call that decodes `shape`, its error's expected text, and the input's size."""
    made = SHAPES[shape]()
    if shape.startswith("empty published datasets"):
        family = shape[shape.index("(") + 1:-1]
        request = json.dumps({"retrievePublishedDatasets": {"dataRoomIdHex": "0a0b"}})
        return (f"decompile_{family}_response_serialized", (request, made), None), len(made)
    if isinstance(made, bytes):
        request = json.dumps({"retrieveDataRoom": {"dataRoomIdHex": "0a0b"}})
        return ("decompile_media_insights_response_serialized", (request, made), "data_room not set"), len(made)
    data_room, commits = made
    arguments = (data_room, commits, b"{}")
    return ("verify_data_room", arguments, "Failed to decode input"), len(data_room) + sum(len(c) for c in commits)

# The largest multiple of the input's size the call may add to the peak. Before the oneofs kept
# their large cases in boxes, empty elements took 116 times the input, empty modifications 124,
# elements with an empty compute node 64, adds of an empty element 49. Before verification kept
# stored commits as bytes (decoding each again when it compares it), tiny commits took 67 times the
# input; before the driver's response dropped a retrieved room's commits, empty commits there took
# 77; before decoding itself found whether stored bytes are exact (instead of encoding the decoded
# message again and comparing), empty elements took 31. What remains is the decoded messages
# themselves (an element is 48 bytes, a modification 16, a compute node 64) and the copy of the
# input: a tiny commit costs the copy of its bytes that verification keeps (a 32-byte string), a
# response's commits only the copy of the response. Before the published datasets were read from the
# response's bytes (instead of being decoded into a list of records of over a hundred bytes each),
# empty ones took 52 times the response; now they cost the copy of the response.
BOUNDS = [
    ("empty elements", 28),
    ("elements with an empty compute node", 16),
    ("elements with an empty branch", 25),
    ("elements with an empty attestation", 17),
    ("empty permissions", 11),
    ("empty modifications", 11),
    ("adds of an empty element", 17),
    ("tiny commits", 13),
    ("a retrieved room of empty commits", 3),
    ("empty published datasets (media_insights)", 3),
    ("empty published datasets (lookalike_media)", 3),
    ("empty published datasets (ab_media)", 3),
]


def measure(pickled_call, tmp_path):
    """How far the peak resident size rises during the call, in a fresh interpreter, and the size of
    its answer."""
    pickled = tmp_path / "input.pickle"
    pickled.write_bytes(pickle.dumps(pickled_call))
    result = subprocess.run([sys.executable, "-c", CHILD, str(pickled)], capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    growth, answer_size = map(int, result.stdout.split())
    return growth, answer_size


@pytest.mark.parametrize("shape, bound", BOUNDS, ids=[shape for shape, _ in BOUNDS])
def test_decoded_memory_is_a_bounded_multiple_of_the_input(shape, bound, tmp_path):
    pickled_call, input_size = call(shape)
    assert input_size >= SIZE - 8
    growth, _ = measure(pickled_call, tmp_path)
    assert growth <= bound * input_size, f"{shape}: {growth / input_size:.1f} times the input"


# A media room whose every role lists USERS addresses: the compiled room holds an element per user
# with the whole of the role's permission list (12 to 21 times the stored room), which is written
# out without a copy of that list per user held in memory. Before, the peak was a further 4.3 times
# the compiled room.
USERS = 5000
ENCLAVES = {"driverEnclaveSpecification": {"id": "driver", "attestationProtoBase64": base64.b64encode(b"\x00").decode(),
                                           "workerProtocol": 1},
            "pythonEnclaveSpecification": {"id": "python", "attestationProtoBase64": base64.b64encode(b"\x00").decode(),
                                           "workerProtocol": 2}}


def users(role):
    return [f"{role}{i:06d}@example.com" for i in range(USERS)]


def many_users_room(family):
    """The create function, its input and the compile function of a room of `family` with USERS
    addresses in each role and every feature that grants rights on."""
    common = {"id": "room", "name": "Room", "mainPublisherEmail": users("publisher")[0],
              "mainAdvertiserEmail": users("advertiser")[0], "publisherEmails": users("publisher"),
              "advertiserEmails": users("advertiser"), "observerEmails": users("observer"),
              "agencyEmails": users("agency"), "authenticationRootCertificatePem": "PEM", **ENCLAVES,
              "matchingIdFormat": "STRING", "enableDebugMode": False}
    if family == "media_insights":
        request = {"v5": {**common, "dataPartnerEmails": users("partner"), "enableInsights": True,
                          "enableLookalike": True, "enableRetargeting": True, "enableDataPartner": True,
                          "hideAbsoluteValuesFromInsights": False, "enableExclusionTargeting": True}}
        return "create_media_insights_dcr_serialized", request, "compile_media_insights_dcr_serialized"
    if family == "ab_media":
        request = {"v7": {**common, "dataPartnerEmails": users("partner"), "enableInsights": True,
                          "enableLookalikeAudiences": True, "enableRemarketing": True, "enableDataPartner": True,
                          "enableHideAbsoluteValuesFromInsights": False, "enableRuleBasedAudiences": True}}
        return "create_ab_media_dcr_serialized", request, "compile_ab_media_dcr_serialized"
    request = {"v3": {"v3": {**common, "enableAuditLogRetrieval": True, "enableDevComputations": True}}}
    return ("create_lookalike_media_data_room_serialized", request,
            "compile_lookalike_media_data_room_serialized")


@pytest.mark.parametrize("family", ["media_insights", "lookalike_media", "ab_media"])
def test_compiling_a_room_of_many_users_takes_twice_the_room_at_most(family, tmp_path):
    """The peak holds the bytes object the room is written into, the compiled room that writes it
    and what the heap keeps of reading the stored room and compiling it: 1.32 times the compiled
    room for lookalike media and media insights and 1.16 for AB media, on the Release and the dev
    build alike, once the code the call runs is mapped in before it (see CHILD)."""
    import _vob_py

    create, request, compile_ = many_users_room(family)
    stored = getattr(_vob_py, create)(json.dumps(request))
    growth, compiled_size = measure((compile_, (stored,), None), tmp_path)
    assert compiled_size > 12 * len(stored)
    assert growth <= 2 * compiled_size + len(stored), (
        f"{family}: {growth / compiled_size:.2f} times the compiled room of {compiled_size} bytes")
