#!/usr/bin/env python3
"""Rebuilds the seed corpora fuzz/corpus/<target>/ from the tests' fixtures.

    python3 fuzz/make_seeds.py <fuzz-build-dir> [target ...]

Candidates come from the tests: the string literals of the C++ tests (JSON texts, hex and base64
texts), and protobuf messages of every type filled by the protobuf oracle test's filler and
encoded by Google's Python runtime from the oracle .proto files. Each target's candidates are
merged by the target itself (libFuzzer -set_cover_merge=1), which keeps only those that add coverage, so
the committed corpora stay small. Deterministic for a given tree and build.
"""

import importlib.util
import json
import random
import re
import shutil
import subprocess
import sys
import tempfile
import types
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
TESTS = ROOT / "tests"
MAX_SEED = 4096
MAX_ROOM_SEED = 16384
SEP = b"\x1e"

MODEL_TYPES = [
    "Requirements", "RequirementFlag", "KnownOrUnknownRequirementFlagValue", "RequirementFlagValue",
    "EnclaveSpecificationV0", "FormatType", "HashingAlgorithm", "ValidationConfig", "ValidationConfigV0",
    "ColumnValidationV0", "TableValidationV0", "NumericRangeRule", "UniquenessValidationRule",
    "NumRowsValidationRule",
]
DATA_SCIENCE_TYPES = [
    "RawLeafNode", "Expr", "MatchingComputationNode", "MatchingComputeNodeConfig", "Participant",
    "ParticipantPermission", "EnclaveSpecification", "S3SinkComputationNode", "ScriptingComputationNode",
    "SqlComputationNode", "SyntheticDataComputationNode", "SyntheticNodeColumn", "ColumnDataFormat",
    "LeafNodeV2", "SqliteComputationNode", "PostComputationNode", "PreviewComputationNode",
    "ExportNodeDependency", "DatasetSinkComputationNode", "AwsConfig", "DataScienceDataRoom", "DataScienceCommit",
]
SHAPE_TYPES = [
    "Pair", "One", "Color", "Rules", "Kind", "Holder", "Node", "Detail", "Loose", "Mixed", "Range", "Expr",
    "OptionalI8List", "NodeListMap", "Tuple", "F64List", "LooseList",
]
TOP_LEVEL = {
    "proto_data_room": "data_room.DataRoom",
    "proto_configuration_commit": "data_room.ConfigurationCommit",
    "proto_user_auth": "gcg.UserAuth",
    "proto_gcg_response": "gcg.GcgResponse",
    "proto_attestation_specification": "attestation.AttestationSpecification",
}
ONE_JSON = [
    "create_data_lab_serialized", "compile_data_lab_serialized", "get_data_lab_features_serialized",
    "create_lookalike_media_data_room_serialized", "compile_lookalike_media_data_room_serialized",
    "get_lookalike_media_data_room_features_serialized",
    "get_lookalike_media_data_room_consumed_datasets_serialized", "create_media_insights_dcr_serialized",
    "compile_media_insights_dcr_serialized", "get_media_insights_dcr_features_serialized",
    "get_media_insights_data_room_requirements_serialized", "upgrade_media_insights_dcr_to_latest",
    "create_ab_media_dcr_serialized", "compile_ab_media_dcr_serialized", "get_ab_media_dcr_features_serialized",
    "get_ab_media_data_room_requirements_serialized", "upgrade_ab_media_dcr_to_latest",
    "read_data_room", "read_commit",
]
TWO_JSON = [
    "is_data_lab_compatible_with_lookalike_media_dcr_serialized",
    "is_data_lab_compatible_with_media_insights_dcr_serialized",
    "is_data_lab_compatible_with_ab_media_dcr_serialized",
]
WITH_USER_AUTH = [
    "compile_lookalike_media_request_serialized", "compile_media_insights_request_serialized",
    "compile_ab_media_request_serialized",
]
WITH_RESPONSE = [
    "decompile_lookalike_media_response_serialized", "decompile_media_insights_response_serialized",
    "decompile_ab_media_response_serialized",
]
LOOKALIKE_TYPES = [
    "LookalikeMediaDataRoom", "CreateLookalikeMediaDataRoom", "LookalikeMediaDcrCompute",
    "CreateLookalikeMediaDcrCompute", "LookalikeMediaDcrWrapper", "ModelEvaluationConfig",
    "LookalikeMediaDataRoomV2", "RequirementList",
]
AUDIENCE = [
    "get_ab_media_parameter_payloads", "does_ab_media_audience_depend_on_lookalike_audience",
    "get_ab_media_audience_dependencies",
]

RAW = re.compile(rb'R"([^(\s]{0,16})\((.*?)\)\1"', re.S)
PLAIN = re.compile(rb'"((?:[^"\\\n]|\\.)*)"')


def literals(paths):
    """The string literals of C++ sources: raw ones as they are, plain ones with escapes read."""
    out = []
    for path in paths:
        source = path.read_bytes()
        for match in RAW.finditer(source):
            out.append(match.group(2))
        for match in PLAIN.finditer(RAW.sub(b"", source)):
            try:
                out.append(match.group(1).decode("latin-1").encode("latin-1").decode("unicode_escape").encode("latin-1"))
            except (UnicodeDecodeError, UnicodeEncodeError):
                out.append(match.group(1))
    return sorted({x for x in out if len(x) <= MAX_SEED})


def json_like(texts):
    return [t for t in texts if t.strip()[:1] in (b"{", b"[", b'"') or t.strip() in (b"null", b"true", b"false")]


def load_test(name):
    """A Python test file as a module, for its helpers. The built module is not needed: a stand-in
    answers for it."""
    stand_in = types.ModuleType("_vob_py")
    stand_in.__getattr__ = lambda attribute: None
    sys.modules.setdefault("_vob_py", stand_in)
    if str(TESTS / "python") not in sys.path:
        sys.path.append(str(TESTS / "python"))
    spec = importlib.util.spec_from_file_location(name.removesuffix(".py"), TESTS / "python" / name)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


ORACLE = load_test("test_proto_oracle.py")


def data_science_texts():
    """Rooms and commits of every built version, from the data-science module tests' helpers:
    one room per node kind next to the leaves, one with every kind, an interactive room with a
    commit, and that commit alone. Yields (room, commit) texts."""
    ds = load_test("test_data_science_v9_v10.py")
    leaves = [n for n in ds.NODES if "leaf" in n["kind"]]
    out = []
    for tag in ("v9", "v10", "v11", "v12", "v13", "v14", "v15", "v16"):
        change = ds.commit("c1", ds.pin_hex([]), ds.sql("q1"), ["analyst@example.com"], tag=tag)
        commit_text = json.dumps({tag: change})
        out.append((ds.static_room(tag=tag), commit_text))
        for node in ds.NODES:
            if node not in leaves:
                out.append((ds.static_room(tag=tag, nodes=leaves + [node]), commit_text))
        interactive = {"initialConfiguration": ds.configuration(nodes=leaves + [ds.sql("q")]), "commits": [change],
                       "enableAutomergeFeature": True}
        out.append((json.dumps({tag: {"interactive": interactive}}), commit_text))
    return [(room.encode(), commit.encode()) for room, commit in out]


def oracle_messages(work):
    """{"package.Message": [length-prefixed encodings]} for every oracle message."""
    oracle = ORACLE
    out_dir = work / "pb2"
    out_dir.mkdir()
    protos = [str(oracle.PROTO_DIR / f"{name}.proto") for name in oracle.PACKAGES]
    subprocess.run([sys.executable, "-m", "grpc_tools.protoc", f"-I{oracle.PROTO_DIR}", f"--python_out={out_dir}",
                    *protos], check=True)
    sys.path.insert(0, str(out_dir))
    modules = {name: importlib.import_module(f"{name}_pb2") for name in oracle.PACKAGES}
    out = {}
    for cls in oracle.all_message_classes(modules):
        name = cls.DESCRIPTOR.full_name
        encodings = [oracle.framed(cls())]
        for variant in range(12):
            message = cls()
            oracle.fill(message, random.Random(f"{name}/{variant}"), 6, variant)
            data = oracle.framed(message)
            if len(data) <= MAX_SEED:
                encodings.append(data)
        out[name] = encodings
    return out


def lookalike_texts():
    """Lookalike-media texts: creation requests and stored rooms of every room and compute
    version (every switch on), their parts, an unknown computation and requests carrying a room."""
    spec = {"id": "e", "attestationProtoBase64": "AA==", "workerProtocol": 1}
    evaluation = {"preScopeMerge": ["ROC_CURVE", "JACCARD"], "postScopeMerge": ["DISTANCE_TO_EMBEDDING"]}
    users = {"id": "r", "name": "R", "mainPublisherEmail": "p", "mainAdvertiserEmail": "a", "publisherEmails": ["p"],
             "advertiserEmails": ["a"], "observerEmails": ["o"], "agencyEmails": ["g"]}
    tail = {"authenticationRootCertificatePem": "PEM", "driverEnclaveSpecification": spec,
            "pythonEnclaveSpecification": spec}
    legacy = {**users, **dict.fromkeys(["enableDownloadByPublisher", "enableDownloadByAdvertiser",
                                        "enableDownloadByAgency", "enableOverlapInsights", "enableAuditLogRetrieval",
                                        "enableDevComputations"], True),
              **tail, "matchingIdFormat": "EMAIL", "hashMatchingIdWith": "SHA256_HEX"}
    flags = ["ENABLE_AUDIT_LOG_RETRIEVAL", "ENABLE_DEV_COMPUTATIONS", "ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET",
             "ENABLE_TIMER_REPORT", "ENABLE_MODEL_PERFORMANCE_EVALUATION", "ENABLE_DEBUG_MODE",
             "GENERATE_INSIGHTS_COMPUTATION", "NOISY_OUTPUTS"]
    consumes = {"optional": [{"name": "DEMOGRAPHICS_DATA", "details": {"type": "DATASET"}},
                             {"name": "MULTIPLE_MATCHING_ID", "details": {"type": "SUPPORTED"}}],
                "required": [{"name": "MATCHING_DATA_USER_ID_FORMAT", "details": {"type": "PROPERTY", "value": "EMAIL"}}]}
    out = []
    for version in range(4):
        debug = {"enableDebugMode": True} if version else {}
        evaluated = {"modelEvaluation": evaluation} if version else {}
        create = {**users, "enableAuditLogRetrieval": True, "enableDevComputations": True, **debug, **evaluated,
                  "enableRateLimitingOnPublishDataset": True, "rateLimitPublishDataWindowSeconds": 60,
                  "rateLimitPublishDataNumPerWindow": 3, **tail, "matchingIdFormat": "STRING",
                  "hashMatchingIdWith": None}
        compute = {**users, **debug, "matchingIdFormat": "STRING", "hashMatchingIdWith": "SHA256_HEX", **evaluated,
                   **tail, "rateLimitPublishDataWindowSeconds": 60, "rateLimitPublishDataNumPerWindow": 3}
        out += [{"v3": {f"v{version}": create}}, {f"v{version}": create}, {f"v{version}": compute},
                {"v3": {"features": flags, "consumes": consumes, "compute": {f"v{version}": compute}}},
                [flags, consumes, {f"v{version}": list(compute.values())}]]
        if version < 3:
            out.append({f"v{version}": legacy})
    out += [legacy, evaluation, {"optional": ["A"], "required": []},
            {"v3": {"features": [], "consumes": consumes, "compute": {"v9": {}}}}]
    room = {"v3": {"features": flags, "consumes": consumes, "compute": {"v3": compute}}}
    out += [{"publishDataRoom": {"dataRoom": room, "showOrganizationLogo": True, "requirePassword": False}},
            {"retrieveDataRoom": {"dataRoomIdHex": "0a"}},
            {"getLookalikeAudience": {"dataRoomIdHex": "0a", "scopeIdHex": "", "requestedAudience": ["t", 0.5]}}]
    return [json.dumps(text, separators=(",", ":")).encode() for text in out]


def nested_groups(depth):
    """A DataRoom body of unknown field 15 as `depth` nested groups."""
    body = b"\x7b" * depth + b"\x7c" * depth
    return ORACLE.varint(len(body)) + body


def pools(messages):
    cpp = TESTS / "cpp"
    json_texts = json_like(literals(sorted((cpp / "json").glob("*.cpp"))))
    model_texts = json_like(literals(sorted((cpp / "models").glob("*.cpp"))))
    ds_texts = json_like(literals(sorted((cpp / "data_science_records").glob("*.cpp"))))
    base_texts = literals(sorted((cpp / "base").glob("*_test.cpp")))
    family_texts = json_like(literals(sorted((cpp / "data_science").glob("*.cpp")))) or [b"{}"]

    p = {}
    p["hex_base64"] = base_texts + [b"", b"0", b"00ff", b"QQ==", b"QUJD", b"QUI=", b"QR=="]
    p["json_value"] = json_texts + model_texts + ds_texts
    p["json_shapes"] = [n.encode() + b"\n" + t for n in SHAPE_TYPES for t in json_texts]
    p["json_models"] = [n.encode() + b"\n" + t for n in MODEL_TYPES for t in model_texts]
    rooms_and_commits = data_science_texts()
    p["json_data_science"] = [n.encode() + b"\n" + t for n in DATA_SCIENCE_TYPES for t in ds_texts]
    p["json_data_science"] += [b"DataScienceDataRoom\n" + room for room, _ in rooms_and_commits]
    p["json_data_science"] += [b"DataScienceCommit\n" + commit for _, commit in rooms_and_commits[::8]]
    for target, name in TOP_LEVEL.items():
        p[target] = list(messages[name])
    p["proto_data_room"] += [nested_groups(99), nested_groups(100)]
    p["proto_messages"] = [name.encode() + b"\n" + data for name, datas in messages.items() for data in datas]

    lookalike = lookalike_texts()
    p["json_lookalike_media"] = [n.encode() + b"\n" + t for n in LOOKALIKE_TYPES for t in lookalike]

    user_auth = messages["gcg.UserAuth"]
    responses = messages["gcg.GcgResponse"]
    rooms = messages["data_room.DataRoom"]
    commits = messages["data_room.ConfigurationCommit"]
    texts = family_texts[:40] + model_texts[:20] + lookalike
    entry = [b"read_data_room\n" + room for room, _ in rooms_and_commits]
    entry += [b"read_commit\n" + commit for _, commit in rooms_and_commits[::8]]
    entry += [b"compile_commit\n" + room + SEP + commit + SEP + c for room, commit in rooms_and_commits[::4]
              for c in messages["data_room.ConfigurationCommit"][:2]]
    entry += [b"verify_data_room\n" + r + SEP + room for r in rooms[:2] for room, _ in rooms_and_commits[::4]]
    for name in ONE_JSON:
        entry += [name.encode() + b"\n" + t for t in texts]
    for name in TWO_JSON:
        entry += [name.encode() + b"\n" + t + SEP + t for t in texts[:10]]
    for name in WITH_USER_AUTH:
        entry += [name.encode() + b"\n" + t + SEP + u for t in texts[:5] for u in user_auth[:4]]
    for name in WITH_RESPONSE:
        entry += [name.encode() + b"\n" + t + SEP + r for t in texts[:5] for r in responses[:4]]
    for name in AUDIENCE:
        entry += [name.encode() + b"\naudience" + SEP + t + SEP + t for t in texts[:10]]
    entry += [b"update_data_lab_enclave_specifications_serialized\n" + t + SEP + t + SEP + t + SEP + b"-----BEGIN"
              for t in texts[:10]]
    entry += [b"verify_data_room\n" + r + SEP + t + SEP + c for r in rooms[:4] for t in texts[:5] for c in commits[:2]]
    entry += [b"get_data_lab_node_id\n" + bytes([k]) + SEP + b"MDCR_DATA_NODE_NAMES" for k in range(5)]
    entry += [b"get_lookalike_media_node_names_from_data_lab_data_type\n" + t
              for t in (b"MATCHING_DATA", b"SEGMENTS_DATA", b"DEMOGRAPHICS_DATA", b"EMBEDDINGS_DATA", b"X")]
    p["entry_points"] = entry
    return p


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = Path(sys.argv[1]).resolve()
    wanted = set(sys.argv[2:])
    with tempfile.TemporaryDirectory() as tmp:
        work = Path(tmp)
        for target, candidates in sorted(pools(oracle_messages(work)).items()):
            if wanted and target not in wanted:
                continue
            binary = build / "fuzz" / f"fuzz_{target}"
            if not binary.exists():
                print(f"{target}: {binary} is missing, skipped")
                continue
            pool = work / f"pool_{target}"
            pool.mkdir()
            for i, data in enumerate(candidates):
                (pool / f"{i:06d}").write_bytes(data)
            corpus = ROOT / "fuzz" / "corpus" / target
            shutil.rmtree(corpus, ignore_errors=True)
            corpus.mkdir(parents=True)
            limit = MAX_ROOM_SEED if target in ("entry_points", "json_data_science") else MAX_SEED
            subprocess.run([str(binary), "-set_cover_merge=1", f"-max_len={limit}", "-rss_limit_mb=2048", str(corpus),
                            str(pool)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            kept = list(corpus.iterdir())
            print(f"{target}: {len(candidates)} candidates, {len(kept)} kept, "
                  f"{sum(f.stat().st_size for f in kept)} bytes")


if __name__ == "__main__":
    main()
