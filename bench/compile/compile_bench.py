"""Benchmark of the main job: compiling version 16 data-science rooms through the module.

Run by hand against a built module (not part of the test command):

    PYTHONPATH=build/dev/python python3 bench/compile/compile_bench.py [--quick]

Figures worth comparing come from a Release build (-DCMAKE_BUILD_TYPE=Release); on a machine
shared with other work, run it a few times and take the best figure of each row.

For each room (small: a handful of nodes; large: hundreds of nodes and participants; interactive:
a room with a history of commits) it measures, per call and in the same process on the same input:

    compile    _vob_py.compile_data_science_data_room(room JSON)
    verify     _vob_py.verify_data_room(data room bytes, commit bytes, high-level JSON)
    orjson     orjson.loads + orjson.dumps of the room JSON (a DOM parse and a compact write)
    copy       a copy of the compile's output bytes (DataRoom and commits)

and prints compile / (orjson + copy), the ratio the compiler aims to keep at or below 2, and
verify / compile. Each round times a batch of calls of every side of a ratio, one after the other,
with the garbage collector off (on both sides of every ratio); a time is the median over the rounds
and a ratio the median of the rounds' own ratios, so that a change of machine load from one round
to the next touches both sides of a ratio alike.

Every run also times the scaling dimensions (below) and runs the two C++ benchmarks built beside
the module (vob_json_bench: typed JSON read / simdjson DOM parse; vob_proto_bench with 50,000
nodes of 64 content bytes: encode / memcpy), then prints one summary table of every figure.

With --media it also times media-insights and lookalike-media rooms (compile, and a publish
request, which compiles the room as well) and RA-vazev version 7 rooms (compile) against orjson on
the room JSON plus a copy of the output.

With --data-lab it also times version 15 data labs (compile, and creation) against orjson on the
data lab's JSON plus a copy of the output, with the matching dataset only, with all four datasets,
and with 4 and 16 times as many embedding columns (the compile grows linearly with them).

With --versions it also times the medium room under every data-science version from 11 on (its
Snowflake imports made AWS imports, which versions before 14 refuse).

With --old it also times the medium room as a room of version 8 and of version 4 (the kinds those
versions have, in their node models).

The scaling rows time the two dimensions the compile must grow linearly in, each at n and 4n:
table leaves (n = 200 added to a small room) and the commits of an interactive room (n = 40), and
print the 4n / n time ratio (about 4 when the growth is linear).

With --digest it times nothing: it compiles a broad corpus (the benchmark rooms, the scaling rooms,
interactive rooms of 20, 40 and 160 commits, the medium room under every version, the old rooms,
media and data-lab rooms) and prints a SHA-256 of every output, so that a change meant to leave
the output alone can be checked byte for byte.

With --kinds it also prints what one node of each kind adds to a compile (20 such nodes added to
a small room, the small room's time subtracted), beside what orjson spends on the same JSON.
"""

import argparse
import base64
import gc
import hashlib
import json
import os
import pathlib
import re
import statistics
import subprocess
import time

import orjson

import _vob_py

ROUNDS = 7


def varint(n):
    out = bytearray()
    while n >= 0x80:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    out.append(n)
    return bytes(out)


def delimited(payload):
    return varint(len(payload)) + payload


def attestation_base64(seed):
    """An AttestationSpecification {intelDcap {mrenclave: 32 bytes}}, length-delimited, base64."""
    mrenclave = bytes((seed * 31 + i) % 256 for i in range(32))
    dcap = b"\x0a\x20" + mrenclave + b"\x18\x01"
    spec = b"\x12" + varint(len(dcap)) + dcap
    return base64.b64encode(delimited(spec)).decode()


SPECS = {"driver": 1, "python": 2, "sql": 3, "synth": 4, "kelvarion.driver": 5, "s3": 6}


def computation(node_id, name, kind, payload):
    return {"id": node_id, "name": name, "kind": {"computation": {"kind": {kind: payload}}}}


def table_leaf(i):
    columns = [{"name": f"col_{c}", "dataFormat": {"isNullable": c % 2 == 1, "dataType": "string"},
                "validation": {"name": f"col_{c}", "formatType": "STRING", "allowNull": c % 2 == 1}}
               for c in range(8)]
    return {"id": f"table_{i}", "name": f"Table {i}", "kind": {"leaf": {"isRequired": True, "kind": {"table": {
        "columns": columns,
        "validationNode": {"staticContentSpecificationId": "driver", "pythonSpecificationId": "python",
                           "validation": {}, "dropInvalidRows": i % 3 == 0}}}}}}


def raw_leaf(i):
    return {"id": f"raw_{i}", "name": f"raw_{i}", "kind": {"leaf": {"isRequired": False, "kind": {"raw": {}}}}}


def sql(i, tables):
    return computation(f"sql_{i}", f"Query {i}", "sql", {
        "specificationId": "sql",
        "statement": f"SELECT col_0, COUNT(*) AS n FROM t0 JOIN t1 USING (col_1) WHERE col_2 > {i} GROUP BY col_0",
        "privacyFilter": {"minimumRowsCount": 10} if i % 2 else None,
        "dependencies": [{"tableName": f"t{k}", "nodeId": node} for k, node in enumerate(tables)]})


def sqlite(i, tables):
    return computation(f"sqlite_{i}", f"Lite {i}", "sqlite", {
        "staticContentSpecificationId": "driver", "sqliteSpecificationId": "python",
        "statement": "SELECT * FROM t0", "enableLogsOnError": True, "enableLogsOnSuccess": False,
        "dependencies": [{"tableName": f"t{k}", "nodeId": node} for k, node in enumerate(tables)]})


SCRIPT = "import pandas as pd\n" + "".join(f"frame_{k} = pd.read_csv('/input/Table {k}/dataset.csv')\n"
                                           for k in range(20)) + "print('done')\n"


def python_script(i, dependencies, environment=None):
    return computation(f"script_{i}", f"Script {i}", "scripting", {
        "staticContentSpecificationId": "driver", "scriptingSpecificationId": "python",
        "scriptingLanguage": {"python": {"customVirtualEnvironmentId": environment}}, "output": "/output",
        "mainScript": {"name": "main.py", "content": SCRIPT},
        "additionalScripts": [{"name": "helpers.py", "content": "def helper():\n    return 1\n" * 10}],
        "dependencies": dependencies, "enableLogsOnError": True, "enableLogsOnSuccess": False,
        "minimumContainerMemorySize": 8589934592})


def environment(i):
    return computation(f"env_{i}", f"env_{i}", "environment", {"kind": {"python": {
        "staticContentSpecificationId": "driver", "scriptingSpecificationId": "python",
        "requirementsTxtContent": "pandas==2.2.2\nscikit-learn==1.5.0\n"}}})


def match(i, a, b):
    query = {"query": {"or": [{"==": [{"var": "a.email"}, {"var": "b.email"}]},
                              {"and": [{"==": [{"var": "a.phone"}, {"var": "b.phone"}]}]}]}}
    return computation(f"match_{i}", f"Match {i}", "match", {
        "staticContentSpecificationId": "driver", "specificationId": "python", "output": "/output",
        "dependencies": [a, b], "config": json.dumps(query), "enableLogsOnError": True, "enableLogsOnSuccess": False})


def synthetic(i, table):
    return computation(f"synth_{i}", f"Synth {i}", "syntheticData", {
        "staticContentSpecificationId": "driver", "synthSpecificationId": "synth",
        "columns": [{"index": c, "name": f"col_{c}", "shouldMaskColumn": c % 2 == 0,
                     "dataFormat": {"isNullable": False, "dataType": "string"}, "maskType": "email"}
                    for c in range(8)],
        "dependency": table, "outputOriginalDataStatistics": True, "epsilon": 1.0,
        "enableLogsOnError": False, "enableLogsOnSuccess": False})


def export(i, node):
    return computation(f"export_{i}", f"Export {i}", "exportConnector", {
        "kind": {"aws": {"objectKey": f"exports/{i}.csv", "bucket": "results-bucket", "region": "eu-central-1"}},
        "credentialsDependency": {"user": "raw_0"}, "specificationId": "s3",
        "dependency": {"name": node, "exportType": {"zipSingleFile": "dataset.csv"}}})


def imports(i):
    if i % 4 == 0:
        kind = {"snowflake": {"warehouseName": "WH", "databaseName": "DB", "schemaName": "PUBLIC",
                              "tableName": f"T{i}", "stageName": f"stage_{i}"}}
    else:
        kind = {"aws": {"objectKey": f"in/{i}.csv", "bucket": "source-bucket", "region": "eu-central-1"}}
    return computation(f"import_{i}", f"import_{i}", "importConnector",
                       {"kind": kind, "credentialsDependency": "raw_0", "specificationId": "python"})


def dataset_sink(i, node):
    return computation(f"sink_{i}", f"Sink {i}", "datasetSink", {
        "input": {"dependency": node, "datasetName": f"Stored {i}", "inputDataType": {"zip": {"files": ["a.csv"]}}},
        "encryptionKeyDependency": {"dependency": "raw_0", "isKeyHexEncoded": True},
        "specificationId": "s3", "datasetImportId": None})


def room(scale, snowflake=True):
    """A version 16 room of `scale` groups; each group holds 12 nodes of the usual kinds (without
    `snowflake`, AWS imports in place of the Snowflake ones)."""
    nodes, participants = [raw_leaf(0)], []
    for g in range(scale):
        t0, t1 = f"table_{2 * g}", f"table_{2 * g + 1}"
        nodes += [table_leaf(2 * g), table_leaf(2 * g + 1), raw_leaf(g + 1), environment(g),
                  sql(g, [t0, t1]), sqlite(g, [t0, f"sql_{g}"]),
                  python_script(g, [t0, f"sql_{g}", f"raw_{g + 1}"], f"env_{g}" if g % 2 else None),
                  match(g, t0, t1), synthetic(g, t1), imports(g if snowflake else 4 * g + 1), export(g, f"script_{g}"),
                  dataset_sink(g, f"sql_{g}")]
        participants += [
            {"user": f"owner{g}@example.com", "permissions": [{"dataOwner": {"nodeId": t0}},
                                                              {"dataOwner": {"nodeId": t1}}]},
            {"user": f"analyst{g}@example.com", "permissions": [{"analyst": {"nodeId": f"sql_{g}"}},
                                                                {"analyst": {"nodeId": f"script_{g}"}},
                                                                {"analyst": {"nodeId": f"match_{g}"}}]},
            {"user": f"manager{g}@example.com", "permissions": [{"manager": {}}]},
        ]
    return {
        "id": "benchmark-room", "title": "Benchmark room", "description": "Generated for the benchmark",
        "participants": participants, "nodes": nodes, "enableDevelopment": True,
        "enclaveRootCertificatePem": "-----BEGIN CERTIFICATE-----\n" + "A" * 1200 + "\n-----END CERTIFICATE-----\n",
        "enclaveSpecifications": [{"id": spec_id, "attestationProtoBase64": attestation_base64(protocol),
                                   "workerProtocol": protocol} for spec_id, protocol in SPECS.items()],
        "dcrSecretIdBase64": base64.b64encode(b"secret-id-bytes").decode(),
        "enableServersideWasmValidation": True, "enableTestDatasets": False, "enablePostWorker": False,
        "enableSqliteWorker": True, "enableSafePythonWorkerStacktrace": True,
        "enableAllowEmptyFilesInValidation": False, "enableAirlock": True, "enableForceSparkValidation": False,
    }


def interactive(scale, commit_count):
    """An interactive room whose commits each add a SQL node, every commit on the latest state."""
    import hashlib

    config = room(scale)
    room_id = config["id"].encode()
    text = json.dumps({"v16": {"interactive": {"initialConfiguration": config, "commits": [],
                                               "enableAutomergeFeature": True}}})
    commits = []
    for n in range(commit_count):
        # The pin of the state after the commits so far, computed from the compiled commits.
        pin = hashlib.sha256(room_id)
        if commits:
            compiled = _vob_py.compile_data_science_data_room(text).commits
            pin = hashlib.sha256(room_id)
            for c in compiled:
                length_end = next(k for k, byte in enumerate(c) if byte < 0x80) + 1
                pin.update(hashlib.sha256(c[length_end:]).digest())
        commits.append({"id": f"commit_{n}", "name": f"Commit {n}", "enclaveDataRoomId": room_id.hex(),
                        "historyPin": pin.hexdigest(), "kind": {"addComputation": {
                            "node": sql(1000 + n, ["table_0"]), "analysts": [f"analyst{n % scale}@example.com"],
                            "enclaveSpecifications": []}}})
        text = json.dumps({"v16": {"interactive": {"initialConfiguration": config, "commits": commits,
                                                   "enableAutomergeFeature": True}}})
    return text


def rounds(functions, repeat):
    """The mean time of a call, in microseconds, in each of ROUNDS rounds, of every function of
    `functions` (name -> function, or name -> (function, calls) to make a function's batch other
    than `repeat` calls): within a round each function's batch runs after the previous one's, with
    the garbage collector off while a round runs (it would otherwise charge Python-side objects to
    whichever call happened to trigger a collection). Returns name -> [time of each round]."""
    batches = {name: entry if isinstance(entry, tuple) else (entry, repeat) for name, entry in functions.items()}
    samples = {name: [] for name in functions}
    enabled = gc.isenabled()
    gc.collect()
    gc.disable()
    try:
        for _ in range(ROUNDS):
            for name, (function, calls) in batches.items():
                start = time.perf_counter_ns()
                for _ in range(calls):
                    function()
                samples[name].append((time.perf_counter_ns() - start) / calls / 1000)
    finally:
        if enabled:
            gc.enable()
    return samples


def median_ratio(samples, numerator, *denominator):
    """The median over the rounds of `numerator`'s time over the sum of the `denominator` times of
    the same round."""
    return statistics.median(samples[numerator][i] / sum(samples[name][i] for name in denominator)
                             for i in range(ROUNDS))


def per_call(function, repeat):
    """Median over ROUNDS of the mean time of `repeat` calls, in microseconds."""
    return statistics.median(rounds({"call": function}, repeat)["call"])


def timed_against_baseline(functions, repeat):
    """`rounds` of `functions`, which hold "orjson" and "copy", with each function's median time and
    its ratio to orjson + copy (medians of the rounds' ratios): name -> (time, ratio)."""
    samples = rounds(functions, repeat)
    return {name: (statistics.median(samples[name]), median_ratio(samples, name, "orjson", "copy"))
            for name in functions}


def measure(name, text, repeat):
    output = _vob_py.compile_data_science_data_room(text)
    data_room, commits, high_level = output.data_room, output.commits, output.high_level
    assert _vob_py.verify_data_room(data_room, commits, high_level) == high_level.decode()
    encoded = text.encode()
    pieces = [data_room, *commits]

    samples = rounds({"compile": lambda: _vob_py.compile_data_science_data_room(text),
                      "verify": lambda: _vob_py.verify_data_room(data_room, commits, high_level),
                      "orjson": lambda: orjson.dumps(orjson.loads(encoded)),
                      "copy": lambda: [bytearray(piece) for piece in pieces]}, repeat)
    compile_us, verify_us, orjson_us, copy_us = (statistics.median(samples[side])
                                                 for side in ("compile", "verify", "orjson", "copy"))
    ratio = median_ratio(samples, "compile", "orjson", "copy")
    output_size = sum(len(piece) for piece in pieces)
    print(f"{name:12} input {len(encoded) / 1024:8.1f} KiB  output {output_size / 1024:9.1f} KiB  "
          f"compile {compile_us:9.1f} us  verify {verify_us:9.1f} us  orjson {orjson_us:8.1f} us  "
          f"copy {copy_us:7.1f} us  compile/(orjson+copy) {ratio:5.2f}  "
          f"verify/compile {median_ratio(samples, 'verify', 'compile'):5.2f}")
    return ratio


KINDS = {
    "table leaf": lambda i: table_leaf(100 + i),
    "raw leaf": lambda i: raw_leaf(100 + i),
    "sql": lambda i: sql(100 + i, ["table_0", "table_1"]),
    "sqlite": lambda i: sqlite(100 + i, ["table_0", "sql_0"]),
    "python script": lambda i: python_script(100 + i, ["table_0", "sql_0", "raw_1"], "env_0"),
    "environment": lambda i: environment(100 + i),
    "match": lambda i: match(100 + i, "table_0", "table_1"),
    "synthetic data": lambda i: synthetic(100 + i, "table_1"),
    "aws import": lambda i: imports(4 * (100 + i) + 1),
    "snowflake import": lambda i: imports(4 * (100 + i)),
    "aws export": lambda i: export(100 + i, "script_0"),
    "dataset sink": lambda i: dataset_sink(100 + i, "sql_0"),
}


def measure_versions(repeat):
    config = room(8, snowflake=False)
    for version in range(11, 17):
        measure(f"medium v{version}", json.dumps({f"v{version}": {"static": config}}), repeat)


def measure_kinds(repeat):
    base = room(1)
    base_text = json.dumps({"v16": {"static": base}})
    base_us = per_call(lambda: _vob_py.compile_data_science_data_room(base_text), repeat)
    base_orjson = per_call(lambda: orjson.dumps(orjson.loads(base_text.encode())), repeat)
    print(f"per node, 20 added to the small room ({base_us:.1f} us):")
    for name, make in KINDS.items():
        text = json.dumps({"v16": {"static": dict(base, nodes=base["nodes"] + [make(i) for i in range(20)])}})
        compile_us = (per_call(lambda: _vob_py.compile_data_science_data_room(text), repeat) - base_us) / 20
        orjson_us = (per_call(lambda: orjson.dumps(orjson.loads(text.encode())), repeat) - base_orjson) / 20
        output = _vob_py.compile_data_science_data_room(text).data_room
        print(f"  {name:16} compile {compile_us:6.1f} us  orjson {orjson_us:5.1f} us  "
              f"output {(len(output) - len(_vob_py.compile_data_science_data_room(base_text).data_room)) / 20 / 1024:6.1f} KiB")


def tables_room(count):
    """The small room with `count` more table leaves."""
    base = room(1)
    return json.dumps({"v16": {"static": dict(base, nodes=base["nodes"] + [table_leaf(100 + i) for i in range(count)])}})


SCALING = [("tables", tables_room, 200), ("commits", lambda count: interactive(8, count), 40)]


def measure_scaling(repeat):
    """Compile time at n and 4n table leaves and commits; returns {name: (n, 4n / n time ratio)}."""
    ratios = {}
    for name, make, n in SCALING:
        small, large = make(n), make(4 * n)
        samples = rounds({"n": (lambda: _vob_py.compile_data_science_data_room(small), repeat),
                          "4n": (lambda: _vob_py.compile_data_science_data_room(large), max(1, repeat // 4))}, repeat)
        for count, side in [(n, "n"), (4 * n, "4n")]:
            print(f"{name:8} {count:5}  compile {statistics.median(samples[side]):10.1f} us")
        ratio = median_ratio(samples, "4n", "n")
        ratios[name] = (n, ratio)
        print(f"{name:8} {n} -> {4 * n}: {ratio:5.2f}x the time (linear: about 4)")
    return ratios


def build_dir():
    """The build directory of the module imported (its extension sits in <build>/python)."""
    if os.environ.get("VOB_BUILD_DIR"):
        return pathlib.Path(os.environ["VOB_BUILD_DIR"])
    return pathlib.Path(_vob_py.__file__).resolve().parent.parent


def run_native(name, arguments, pattern):
    """Runs the C++ benchmark `name` of the build directory and returns the ratio its output
    reports (the first group of `pattern`), or None when it was not built."""
    binary = build_dir() / name
    if not binary.exists():
        print(f"{name}: not built (looked for {binary})")
        return None
    output = subprocess.run([str(binary), *arguments], check=True, capture_output=True, text=True).stdout
    print(output, end="")
    found = re.search(pattern, output)
    return float(found.group(1)) if found else None


def measure_native(quick):
    """The typed JSON read against simdjson's DOM parse and the protobuf encode against memcpy
    of 50,000 nodes with 64-byte contents, each ratio measured inside its benchmark's process."""
    json_ratio = run_native("vob_json_bench", ["2" if quick else "4"], r"typed read time / simdjson DOM parse time: ([0-9.]+)x")
    proto_ratio = run_native("vob_proto_bench", ["50000", "64", "7" if quick else "21"],
                             r"encode_data_room .*? ([0-9.]+)x copy")
    return json_ratio, proto_ratio


def summary(rooms, scaling, json_ratio, proto_ratio):
    """One table of every figure next to its goal."""
    figure = lambda value: "not measured" if value is None else f"{value:.2f}"
    rows = [(f"compile / (orjson + copy), {name}", figure(ratio), "<= 2.0") for name, ratio in rooms]
    rows += [(f"{name} {n} -> {4 * n}, time ratio", figure(ratio), "about 4") for name, (n, ratio) in scaling.items()]
    rows += [("typed JSON read / simdjson DOM parse", figure(json_ratio), "<= 2.5"),
             ("protobuf encode / memcpy, 50,000 nodes of 64 bytes", figure(proto_ratio), "<= 3")]
    width = max(len(row[0]) for row in rows)
    print("\nsummary (Python baselines timed with the garbage collector off on both sides)")
    for what, value, goal in rows:
        print(f"  {what:{width}}  {value:>12}  goal {goal}")


# ---------------------------------------------------------------------------------------------
# Media-insights rooms and requests

def media_request(tag, users, switches):
    """A creation request of a media family's compute version `tag` with `users` users per role."""
    spec = lambda spec_id, protocol: {"id": spec_id, "attestationProtoBase64": attestation_base64(protocol),
                                      "workerProtocol": protocol}
    return json.dumps({tag: {
        "id": "media-room", "name": "Media room", "mainPublisherEmail": "publisher0@example.com",
        "mainAdvertiserEmail": "advertiser0@example.com",
        **{f"{role}Emails": [f"{role}{i}@example.com" for i in range(users)]
           for role in ("publisher", "advertiser", "observer", "agency", "dataPartner")},
        **switches, "modelEvaluation": {"preScopeMerge": ["ROC_CURVE"], "postScopeMerge": ["JACCARD"]},
        "enableAdvertiserAudienceDownload": True, "authenticationRootCertificatePem": "PEM" * 200,
        "driverEnclaveSpecification": spec("driver", 1), "pythonEnclaveSpecification": spec("python", 2),
        "matchingIdFormat": "STRING"}})


def media_insights_room(users):
    """A version 5 media-insights room with every feature and `users` users per role."""
    return _vob_py.create_media_insights_dcr_serialized(media_request("v5", users, {
        "enableDebugMode": True, "enableInsights": True, "enableLookalike": True, "enableRetargeting": True,
        "enableDataPartner": False, "hideAbsoluteValuesFromInsights": False, "enableExclusionTargeting": True}))


def lookalike_media_room(users):
    """A lookalike-media room of compute version 3 with every feature and `users` users per role."""
    spec = lambda spec_id, protocol: {"id": spec_id, "attestationProtoBase64": attestation_base64(protocol),
                                      "workerProtocol": protocol}
    request = {"v3": {"v3": {
        "id": "lookalike-room", "name": "Lookalike room", "mainPublisherEmail": "publisher0@example.com",
        "mainAdvertiserEmail": "advertiser0@example.com",
        **{f"{role}Emails": [f"{role}{i}@example.com" for i in range(users)]
           for role in ("publisher", "advertiser", "observer", "agency")},
        "enableAuditLogRetrieval": True, "enableDevComputations": True, "enableDebugMode": True,
        "modelEvaluation": {"preScopeMerge": ["ROC_CURVE"], "postScopeMerge": ["JACCARD"]},
        "authenticationRootCertificatePem": "PEM" * 200, "driverEnclaveSpecification": spec("driver", 1),
        "pythonEnclaveSpecification": spec("python", 2), "matchingIdFormat": "STRING"}}}
    return _vob_py.create_lookalike_media_data_room_serialized(json.dumps(request))


def measure_media(repeat):
    """Media-insights and lookalike-media compile and request compile against orjson on the room
    JSON plus a copy."""
    auth = delimited(b"\x0a\x05\x0a\x03pem")
    families = [
        ("mi", media_insights_room, _vob_py.compile_media_insights_dcr_serialized,
         _vob_py.compile_media_insights_request_serialized),
        ("lm", lookalike_media_room, _vob_py.compile_lookalike_media_data_room_serialized,
         _vob_py.compile_lookalike_media_request_serialized),
    ]
    for family, make_room, compile_room, compile_request in families:
        for size, users, count in [("small", 1, repeat), ("users", 40, max(1, repeat // 4))]:
            name = f"{family} {size}"
            text = make_room(users)
            output = compile_room(text)
            request = json.dumps({"publishDataRoom": {"dataRoom": json.loads(text), "showOrganizationLogo": True,
                                                      "requirePassword": False}})
            timed = timed_against_baseline({"compile": lambda: compile_room(text),
                                            "request": lambda: compile_request(request, auth),
                                            "orjson": lambda: orjson.dumps(orjson.loads(text.encode())),
                                            "copy": lambda: bytearray(output)}, count)
            print(f"{name:12} output {len(output) / 1024:8.1f} KiB  compile {timed['compile'][0]:8.1f} us  "
                  f"publish request {timed['request'][0]:8.1f} us  compile/(orjson+copy) {timed['compile'][1]:5.2f}")


# ---------------------------------------------------------------------------------------------
# Data labs

def data_lab_request(all_datasets, num_embeddings):
    """A version 15 data-lab creation request."""
    spec = lambda spec_id, protocol: {"id": spec_id, "attestationProtoBase64": attestation_base64(protocol),
                                      "workerProtocol": protocol}
    return json.dumps({"v15": {
        "id": "data-lab", "name": "Data lab", "publisherEmail": "publisher@example.com",
        "hasSegments": all_datasets, "hasDemographics": all_datasets, "hasEmbeddings": all_datasets,
        "numEmbeddings": num_embeddings, "matchingIdFormat": "EMAIL", "matchingIdHashingAlgorithm": "SHA256_HEX",
        "authenticationRootCertificatePem": "PEM" * 200, "driverEnclaveSpecification": spec("driver", 1),
        "pythonEnclaveSpecification": spec("python", 2), "forceSparkValidation": False, "dropInvalidRows": True}})


def measure_data_lab(repeat):
    """Data-lab compile and creation against orjson on the data lab's JSON plus a copy of the output."""
    for name, all_datasets, num_embeddings, count in [
            ("dl matching", False, 0, repeat), ("dl all", True, 64, repeat),
            ("dl emb x4", True, 256, max(1, repeat // 4)), ("dl emb x16", True, 1024, max(1, repeat // 16))]:
        request = data_lab_request(all_datasets, num_embeddings)
        text = _vob_py.create_data_lab_serialized(request)
        output = _vob_py.compile_data_lab_serialized(text)
        timed = timed_against_baseline({"compile": lambda: _vob_py.compile_data_lab_serialized(text),
                                        "create": lambda: _vob_py.create_data_lab_serialized(request),
                                        "orjson": lambda: orjson.dumps(orjson.loads(text.encode())),
                                        "copy": lambda: bytearray(output)}, count)
        print(f"{name:12} output {len(output) / 1024:8.1f} KiB  compile {timed['compile'][0]:8.1f} us  "
              f"create {timed['create'][0]:7.1f} us  compile/(orjson+copy) {timed['compile'][1]:5.2f}")


def ab_media_room(users):
    """A version 7 RA-vazev room with every feature and `users` users per role."""
    return _vob_py.create_ab_media_dcr_serialized(media_request("v7", users, {
        "enableDebugMode": True, "enableInsights": True, "enableLookalikeAudiences": True, "enableRemarketing": True,
        "enableDataPartner": True, "enableHideAbsoluteValuesFromInsights": False, "enableRuleBasedAudiences": True}))


def measure_ab_media(repeat):
    """RA-vazev compile against orjson on the room JSON plus a copy of the output."""
    for name, users, count in [("ab small", 1, repeat), ("ab users", 40, max(1, repeat // 4))]:
        text = ab_media_room(users)
        output = _vob_py.compile_ab_media_dcr_serialized(text)
        timed = timed_against_baseline({"compile": lambda: _vob_py.compile_ab_media_dcr_serialized(text),
                                        "orjson": lambda: orjson.dumps(orjson.loads(text.encode())),
                                        "copy": lambda: bytearray(output)}, count)
        print(f"{name:12} output {len(output) / 1024:8.1f} KiB  compile {timed['compile'][0]:8.1f} us  "
              f"compile/(orjson+copy) {timed['compile'][1]:5.2f}")


def old_room(version, scale):
    """The room of `scale` groups as a version `version` (4 to 8) room: the kinds that version has,
    scripts in the plain "python" of the old node models, AWS imports, exports credited to a node."""
    config = room(scale)
    kept = {"sql", "sqlite", "scripting", "syntheticData", "s3Sink", "match", "post"}
    if version >= 6:
        kept |= {"preview", "importConnector", "exportConnector", "datasetSink"}
    nodes = []
    for node in config["nodes"]:
        kind = node["kind"].get("computation", {}).get("kind", {})
        (name, payload), = kind.items() if kind else (("leaf", None),)
        if name != "leaf" and name not in kept:
            continue
        if name == "importConnector" and "aws" not in payload["kind"]:
            continue
        if name == "scripting":
            payload = dict(payload, scriptingLanguage="python")
        if name == "exportConnector":
            payload = dict(payload, credentialsDependency=payload["credentialsDependency"]["user"])
        nodes.append(node if payload is None else computation(node["id"], node["name"], name, payload))
    known = {node["id"] for node in nodes}
    for node in nodes:
        scripting = node["kind"].get("computation", {}).get("kind", {}).get("scripting")
        if scripting:
            scripting["dependencies"] = [d for d in scripting["dependencies"] if d in known]
    config["nodes"] = nodes
    del config["enableForceSparkValidation"]
    if version < 6:
        del config["enableAirlock"]
    if version < 5:
        del config["enableAllowEmptyFilesInValidation"]
    if version == 8:
        config["enableForceSparkValidation"] = False
    return json.dumps({f"v{version}": {"static": config}})


def digest_corpus():
    """Prints a SHA-256 of every output of the corpus, one line per room or request."""
    def show(name, *outputs):
        digest = hashlib.sha256()
        for output in outputs:
            digest.update(len(output).to_bytes(8, "little"))
            digest.update(output)
        print(f"{name:24} {digest.hexdigest()}")

    def data_science(name, text):
        output = _vob_py.compile_data_science_data_room(text)
        verified = _vob_py.verify_data_room(output.data_room, output.commits, output.high_level)
        show(name, output.data_room, *output.commits, output.high_level, verified.encode())

    for name, scale in [("small", 1), ("medium", 8), ("large", 40)]:
        data_science(name, json.dumps({"v16": {"static": room(scale)}}))
    for count in (20, 40, 160):
        data_science(f"interactive {count}", interactive(8, count))
    for count in (200, 800):
        data_science(f"tables {count}", tables_room(count))
    config = room(8, snowflake=False)
    for version in range(11, 17):
        data_science(f"medium v{version}", json.dumps({f"v{version}": {"static": config}}))
    for version in range(4, 9):
        data_science(f"medium v{version} (old)", old_room(version, 8))
    base = room(1)
    for kind, make in KINDS.items():
        data_science(f"kind {kind}", json.dumps({"v16": {"static": dict(base, nodes=base["nodes"] + [make(i) for i in range(20)])}}))
    auth = delimited(b"\x0a\x05\x0a\x03pem")
    for family, make_room, compile_room, compile_request in [
            ("mi", media_insights_room, _vob_py.compile_media_insights_dcr_serialized,
             _vob_py.compile_media_insights_request_serialized),
            ("lm", lookalike_media_room, _vob_py.compile_lookalike_media_data_room_serialized,
             _vob_py.compile_lookalike_media_request_serialized)]:
        for users in (1, 40):
            text = make_room(users)
            request = json.dumps({"publishDataRoom": {"dataRoom": json.loads(text), "showOrganizationLogo": True,
                                                      "requirePassword": False}})
            show(f"{family} {users} users", text.encode(), compile_room(text), compile_request(request, auth))
    for users in (1, 40):
        text = ab_media_room(users)
        show(f"ab {users} users", text.encode(), _vob_py.compile_ab_media_dcr_serialized(text))
    for all_datasets, num_embeddings in [(False, 0), (True, 64), (True, 1024)]:
        text = _vob_py.create_data_lab_serialized(data_lab_request(all_datasets, num_embeddings))
        show(f"dl {int(all_datasets)} {num_embeddings}", text.encode(), _vob_py.compile_data_lab_serialized(text))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="fewer calls per round")
    parser.add_argument("--kinds", action="store_true", help="also the cost of one node of each kind")
    parser.add_argument("--versions", action="store_true", help="also the medium room under versions 11 to 16")
    parser.add_argument("--media", action="store_true",
                        help="also media-insights, lookalike-media and RA-vazev rooms, and publish requests")
    parser.add_argument("--data-lab", action="store_true", help="also version 15 data labs")
    parser.add_argument("--digest", action="store_true", help="only a SHA-256 of every output of a broad corpus")
    parser.add_argument("--old", action="store_true", help="also the medium room in versions 8 and 4")
    args = parser.parse_args()
    factor = 0.2 if args.quick else 1.0
    if args.digest:
        digest_corpus()
        return
    cases = [
        ("small", json.dumps({"v16": {"static": room(1)}}), 400),
        ("medium", json.dumps({"v16": {"static": room(8)}}), 60),
        ("large", json.dumps({"v16": {"static": room(40)}}), 10),
        ("interactive", interactive(8, 20), 30),
    ]
    if args.old:
        cases += [("medium v8", old_room(8, 8), 60), ("medium v4", old_room(4, 8), 60)]
    ratios = [(name, measure(name, text, max(1, int(repeat * factor)))) for name, text, repeat in cases]
    print(f"worst compile/(orjson+copy): {max(ratio for _, ratio in ratios):.2f} (aim: at most 2)")
    scaling = measure_scaling(max(1, int(8 * factor)))
    json_ratio, proto_ratio = measure_native(args.quick)
    if args.versions:
        measure_versions(max(1, int(60 * factor)))
    if args.kinds:
        measure_kinds(max(1, int(40 * factor)))
    if args.media:
        measure_media(max(1, int(200 * factor)))
        measure_ab_media(max(1, int(200 * factor)))
    if args.data_lab:
        measure_data_lab(max(1, int(200 * factor)))
    summary(ratios[:4], scaling, json_ratio, proto_ratio)


if __name__ == "__main__":
    main()
