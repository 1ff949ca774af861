"""The project next to the best peers on the same input, every figure next to its goal, in one run.

Run by hand against a Release build (not part of the tests); the peers are optional:

    pip install -r bench/requirements-peers.txt         # msgspec (orjson comes with the dev set)
    apt-get install libprotobuf-dev protobuf-compiler valgrind libsimdjson-dev
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOB_BENCH_PEERS=ON
    cmake --build build/release -j2
    PYTHONPATH=build/release/python python3 bench/peers/run_peers.py [--quick] [--no-instructions]

Rows (a ratio is the project's time over the peer's; each side alternates with the other within
every round of one process, and a ratio is the median of the rounds' own ratios):

    protobuf decode / libprotobuf decode into an Arena    50,000 small nodes; the compiled large room
                                                          of bench/compile; 100 byte fields of 256 KiB
    protobuf encode / libprotobuf encode                  the same rooms
    typed JSON read / msgspec typed decode                the document of vob_json_bench (C++ against
                                                          Python: throughput of separate runs)
    typed JSON read / simdjson DOM parse                  in vob_json_bench's own process
    compile / (msgspec decode + protobuf encode)          the room JSON decoded by msgspec, the compiled
                                                          DataRoom and commits encoded by Google's
                                                          protobuf runtime (upb, from Python)
    compile / (orjson loads + dumps + copy)               small and interactive rooms, as bench/compile

The protobuf rows also count instructions with callgrind (each side run alone under
--toggle-collect), the load-independent figure, and so do the compile rows for the project's side
(the instructions of one compile call, in thousands); --no-instructions leaves them out. A peer that is
not installed (vob_proto_peer_bench not built, msgspec or valgrind missing) leaves its rows
"not measured".
"""

import argparse
import gc
import json
import os
import pathlib
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import orjson

import _vob_py

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "compile"))
import compile_bench  # noqa: E402  (the rooms and the timing rounds of the compile benchmark)

try:
    import msgspec
except ImportError:
    msgspec = None


def build_dir():
    return compile_bench.build_dir()


def not_measured(value):
    return "not measured" if value is None else f"{value:.2f}"


# ------------------------------------------------------------------------------------------------
# protobuf, in C++


def peer_bench():
    binary = build_dir() / "vob_proto_peer_bench"
    return binary if binary.exists() else None


def instructions(binary, arguments, side, calls):
    """Instructions of one call of `side` (a function of the bench), counted by callgrind."""
    if shutil.which("valgrind") is None:
        return None
    with tempfile.TemporaryDirectory() as out:
        target = pathlib.Path(out) / "callgrind.out"
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={target}", "--collect-atstart=no",
                        f"--toggle-collect=*{side}(*", str(binary), *arguments, "--only", side],
                       check=True, capture_output=True)
        for line in target.read_text().splitlines():
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1]) / calls
    return None


def measure_protobuf(shape, arguments, runs, count_instructions):
    """{decode, encode} -> (time ratio, instruction ratio or None) of our codec over libprotobuf's."""
    binary = peer_bench()
    if binary is None:
        print(f"vob_proto_peer_bench: not built (libprotobuf missing?), {shape} not measured")
        return {"decode": (None, None), "encode": (None, None)}
    output = subprocess.run([str(binary), *arguments, str(runs)], check=True, capture_output=True, text=True).stdout
    print(output, end="")
    figures = {}
    for what in ("decode", "encode"):
        found = re.search(rf"{what}: .*?ours/peer ([0-9.]+)", output)
        ratio = float(found.group(1)) if found else None
        counted = None
        if count_instructions:
            calls = 2
            ours = instructions(binary, [*arguments, str(calls)], f"vob_{what}", calls)
            peer = instructions(binary, [*arguments, str(calls)], f"peer_{what}", calls)
            if ours and peer:
                counted = ours / peer
                print(f"  {what} instructions per call: ours {ours:,.0f}  libprotobuf {peer:,.0f}  ours/peer {counted:.2f}")
        figures[what] = (ratio, counted)
    return figures


# ------------------------------------------------------------------------------------------------
# typed JSON


def msgspec_types():
    """The records of vob_json_bench's document, declared for msgspec's typed decode."""
    from typing import Optional

    class Column(msgspec.Struct):
        name: str
        type: str
        nullable: bool
        low: Optional[float] = None

    class Table(msgspec.Struct):
        columns: list[Column]
        rows: int = 0

    class Script(msgspec.Struct, rename="camel"):
        specification_id: str
        script: str
        dependencies: list[str]
        enable_logs: bool

    # Externally tagged ({"leaf": {...}} or {"python": {...}}), which msgspec has no union for: a
    # record of the two tags, each optional.
    class Kind(msgspec.Struct, omit_defaults=True):
        leaf: Optional[Table] = None
        python: Optional[Script] = None

    class Node(msgspec.Struct):
        id: str
        name: str
        kind: Kind

    class Room(msgspec.Struct):
        id: str
        participants: list[str]
        nodes: list[Node]

    return Room


def measure_json(quick):
    """(typed read / msgspec typed decode, typed read / simdjson DOM parse)."""
    binary = build_dir() / "vob_json_bench"
    if not binary.exists():
        print("vob_json_bench: not built (simdjson missing?)")
        return None, None
    with tempfile.TemporaryDirectory() as out:
        path = pathlib.Path(out) / "document.json"
        output = subprocess.run([str(binary), "2" if quick else "4", str(path)], check=True, capture_output=True,
                                text=True).stdout
        print(output, end="")
        simd = re.search(r"typed read time / simdjson DOM parse time: ([0-9.]+)x", output)
        ours = re.search(r"typed read \(json::from_text<Room>\): +([0-9.]+) MB/s", output)
        simd_ratio = float(simd.group(1)) if simd else None
        if msgspec is None or ours is None or not path.exists():
            print("msgspec: not installed" if msgspec is None else "vob_json_bench wrote no document (an older build?)")
            return None, simd_ratio
        text = path.read_bytes()
    decoder = msgspec.json.Decoder(msgspec_types())
    typed = lambda: decoder.decode(text)
    typed()
    best = 1e9
    gc.disable()
    try:
        for _ in range(5 if quick else 10):
            start = time.perf_counter()
            typed()
            best = min(best, time.perf_counter() - start)
    finally:
        gc.enable()
    msgspec_mbps = len(text) / 1e6 / best
    print(f"msgspec typed decode: {msgspec_mbps:8.1f} MB/s (best of rounds)")
    return msgspec_mbps / float(ours.group(1)), simd_ratio


# ------------------------------------------------------------------------------------------------
# compile


def oracle_messages():
    sys.path.insert(0, str(HERE.parent.parent / "tests"))
    try:
        from support.oracle import oracle, payload_of
        return oracle(), payload_of
    except Exception as error:  # grpc_tools or protobuf missing
        print(f"protobuf runtime for Python not available: {error}")
        return None, None


# Every module function's entry point (vob::python::Function<...>::call), mangled: callgrind counts
# what the call does from there, the Python interpreter around it left out.
MODULE_CALL = "_ZN3vob6python8Function*4callEP7_object*"


def compile_instructions(text, calls):
    """Instructions of one compile of `text`, counted by callgrind in a child interpreter: the count
    of 1 + `calls` compiles less that of one (the first call also builds what is made once per
    process), over `calls`."""
    if shutil.which("valgrind") is None:
        return None
    totals = []
    with tempfile.TemporaryDirectory() as out:
        room = pathlib.Path(out) / "room.json"
        room.write_text(text)
        script = ("import sys, _vob_py\ntext = open(sys.argv[1]).read()\n"
                  "for _ in range(int(sys.argv[2])): _vob_py.compile_data_science_data_room(text)\n")
        for count in (1, 1 + calls):
            target = pathlib.Path(out) / f"callgrind.{count}"
            subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={target}", "--collect-atstart=no",
                            "--demangle=no", f"--toggle-collect={MODULE_CALL}", sys.executable, "-c", script,
                            str(room), str(count)], check=True, capture_output=True)
            for line in target.read_text().splitlines():
                if line.startswith("summary:") or line.startswith("totals:"):
                    totals.append(int(line.split()[1]))
                    break
    return (totals[1] - totals[0]) / calls if len(totals) == 2 else None


def measure_compile(repeat_factor, count_instructions):
    """name -> (compile / (msgspec + protobuf encode), compile / (orjson + copy), instructions of one
    compile or None)."""
    messages, payload_of = oracle_messages()
    cases = [("small", json.dumps({"v16": {"static": compile_bench.room(1)}}), 400),
             ("medium", json.dumps({"v16": {"static": compile_bench.room(8)}}), 60),
             ("large", json.dumps({"v16": {"static": compile_bench.room(40)}}), 10),
             ("interactive", compile_bench.interactive(8, 20), 30)]
    figures = {}
    large_room = None
    for name, text, repeat in cases:
        repeat = max(1, int(repeat * repeat_factor))
        output = _vob_py.compile_data_science_data_room(text)
        if name == "large":
            large_room = output.data_room
        encoded = text.encode()
        pieces = [output.data_room, *output.commits]
        functions = {"compile": lambda: _vob_py.compile_data_science_data_room(text),
                     "orjson": lambda: orjson.dumps(orjson.loads(encoded)),
                     "copy": lambda: [bytearray(piece) for piece in pieces]}
        peer = None
        if msgspec is not None and messages is not None:
            room = messages.data_room.DataRoom.FromString(payload_of(output.data_room))
            commits = [messages.data_room.ConfigurationCommit.FromString(payload_of(c)) for c in output.commits]
            functions["msgspec"] = lambda: msgspec.json.decode(encoded)
            functions["protobuf"] = lambda: [room.SerializeToString(), *(c.SerializeToString() for c in commits)]
        samples = compile_bench.rounds(functions, repeat)
        orjson_ratio = compile_bench.median_ratio(samples, "compile", "orjson", "copy")
        if "msgspec" in samples:
            peer = compile_bench.median_ratio(samples, "compile", "msgspec", "protobuf")
        times = "  ".join(f"{side} {statistics.median(values):9.1f} us" for side, values in samples.items())
        counted = compile_instructions(text, 3 if name == "large" else 10) if count_instructions else None
        print(f"{name:12} {times}  compile/(msgspec+protobuf) {not_measured(peer)}  "
              f"compile/(orjson+copy) {orjson_ratio:5.2f}"
              + ("" if counted is None else f"  compile instructions per call {counted:,.0f}"))
        figures[name] = (peer, orjson_ratio, counted)
    return figures, large_room


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="fewer calls and runs")
    parser.add_argument("--no-instructions", action="store_true", help="no callgrind instruction counts")
    args = parser.parse_args()
    count = not args.no_instructions
    runs = 7 if args.quick else 21

    compile_figures, large_room = measure_compile(0.2 if args.quick else 1.0, count)
    with tempfile.TemporaryDirectory() as out:
        room_path = pathlib.Path(out) / "large.pb"
        room_path.write_bytes(large_room)
        protobuf = {
            "50,000 small nodes": measure_protobuf("nodes", ["nodes", "50000", "64"], runs, count),
            f"compiled large room ({len(large_room) / 1e6:.1f} MB)": measure_protobuf("file", ["file", str(room_path)],
                                                                                      runs, count),
            "100 byte fields of 256 KiB": measure_protobuf("bytes", ["bytes", "100", "262144"], runs, count),
        }
    json_msgspec, json_simd = measure_json(args.quick)

    def pair(figure):
        ratio, counted = figure
        return not_measured(ratio) + ("" if counted is None else f" ({counted:.2f} instr.)")

    rows = []
    for shape, figures in protobuf.items():
        rows.append((f"decode / libprotobuf+Arena, {shape}", pair(figures["decode"]), "<= 0.8"))
    for shape, figures in protobuf.items():
        goal = "<= 1.0" if "256 KiB" in shape else "keep (0.32-0.56)"
        rows.append((f"encode / libprotobuf, {shape}", pair(figures["encode"]), goal))
    rows.append(("typed JSON read / msgspec typed decode", not_measured(json_msgspec), "keep (0.43-0.50)"))
    rows.append(("typed JSON read / simdjson DOM parse", not_measured(json_simd), "<= 1.5"))
    for name, (peer, _, counted) in compile_figures.items():
        rows.append((f"compile / (msgspec + protobuf encode), {name}",
                     not_measured(peer) + ("" if counted is None else f" ({counted / 1e3:,.0f}k instr.)"), "<= 1.3"))
    for name in ("small", "interactive"):
        rows.append((f"compile / (orjson + copy), {name}", not_measured(compile_figures[name][1]), "<= 1.5"))
    width = max(len(row[0]) for row in rows)
    print("\nsummary: project / peer (time; instructions in brackets), Python baselines with the GC off")
    for what, value, goal in rows:
        print(f"  {what:{width}}  {value:>22}  goal {goal}")


if __name__ == "__main__":
    main()
