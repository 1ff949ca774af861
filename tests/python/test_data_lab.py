"""Data labs end to end through the module: creation (features, provided requirements, the
compute record, reading errors), compile of versions 13 to 15 (decoded by the independent
protobuf oracle in tests/proto/oracle), the enclave-specification update and the compatibility
checks against media rooms.
"""

import base64
import json
from pathlib import Path

import pytest

import _vob_py
from support import versions
from test_media_insights import (attestation, by_id, create as create_media_insights, enclave_spec, failure, ids,
                                 image, mounts, parse, pb, permission_names, static_content)

ROOT_SCRIPTS = Path(__file__).resolve().parents[2] / "resources" / "scripts" / "data_lab"

CREATE = "Failed to create DataLab: "
COMPILE = "Failed to compile DataLab: "
FEATURES = "Failed to get features for DataLab: "
UPDATE = "Failed to update DataLab: "
CHECK = "Failed to perform compatibility check: "
UNKNOWN = "Encountered an unknown compute version that is not known to this version of the compiler"


# ---------------------------------------------------------------------------------------------
# Requests and data labs

def create_request(pb, version=15, **overrides):
    """A creation request of `version` holding exactly that version's members."""
    request = {"id": "lab-id", "name": "Lab", "publisherEmail": "pub@x"}
    if version >= 2:
        request["hasSegments"] = False
    request.update({"hasDemographics": False, "hasEmbeddings": False, "numEmbeddings": 3,
                    "matchingIdFormat": "STRING", "matchingIdHashingAlgorithm": None,
                    "authenticationRootCertificatePem": "PEM",
                    "driverEnclaveSpecification": enclave_spec(pb, "driver", 1),
                    "pythonEnclaveSpecification": enclave_spec(pb, "python", 2)})
    if version >= 4:
        request["forceSparkValidation"] = False
    if version >= 7:
        request["dropInvalidRows"] = False
    request.update(overrides)
    return request


def create(pb, version=15, **overrides):
    return _vob_py.create_data_lab_serialized(json.dumps({f"v{version}": create_request(pb, version, **overrides)}))


def data_lab_with(pb, version=15, features=None, optional=None, required=None, **compute):
    """A stored data lab of `version` with the given features, provided flags and compute members."""
    lab = json.loads(create(pb, version))
    if features is not None:
        lab["v0"]["features"] = list(features)
    if optional is not None:
        lab["v0"]["provides"]["optional"] = optional
    if required is not None:
        lab["v0"]["provides"]["required"] = required
    lab["v0"]["compute"][f"v{version}"].update(compute)
    return json.dumps(lab)


def compile_lab(pb, text):
    return parse(pb.data_room.DataRoom, _vob_py.compile_data_lab_serialized(text))


DATASET = {"type": "DATASET"}
SUPPORTED = {"type": "SUPPORTED"}


def flag(name, details=DATASET):
    return {"name": name, "details": details}


def prop(name, value):
    return flag(name, {"type": "PROPERTY", "value": value})


# ---------------------------------------------------------------------------------------------
# Creation

FIXED_15 = ["USE_ANNOTATED_PARQUET_VALIDATION", "VALIDATION_FILE_TYPE_DETECTION", "FIXED_MULTIPLE_MATCHING_ID_BUG",
            "FIXED_VALIDATION_DROP_DUPLICATES_BUG", "FIXED_VALIDATION_DROP_DUPLICATES_BUG_PANDAS",
            "COMPUTE_STATISTICS", "VALIDATE_MATCHING", "OPTIONAL_SEGMENTS_DATASET", "FIXED_DEMOGRAPHICS_NA_BUG",
            "FIXED_SEGMENTS_DIST_DEDUPE_BUG", "MDCR_DATA_NODE_NAMES"]
SWITCHED = ["VALIDATE_SEGMENTS", "VALIDATE_DEMOGRAPHICS", "VALIDATE_EMBEDDINGS", "FORCE_SPARK_VALIDATION",
            "DROP_INVALID_ROWS"]
ALL_ON = {"hasSegments": True, "hasDemographics": True, "hasEmbeddings": True, "forceSparkValidation": True,
          "dropInvalidRows": True}


@pytest.mark.parametrize("version, overrides, features", [
    (0, {}, ["COMPUTE_STATISTICS", "VALIDATE_MATCHING", "VALIDATE_SEGMENTS"]),
    (1, {"hasDemographics": True, "hasEmbeddings": True},
     ["COMPUTE_STATISTICS", "VALIDATE_MATCHING", "VALIDATE_SEGMENTS", "VALIDATE_DEMOGRAPHICS", "VALIDATE_EMBEDDINGS"]),
    (2, {}, ["COMPUTE_STATISTICS", "VALIDATE_MATCHING", "OPTIONAL_SEGMENTS_DATASET"]),
    (4, {"forceSparkValidation": True},
     ["COMPUTE_STATISTICS", "VALIDATE_MATCHING", "OPTIONAL_SEGMENTS_DATASET", "FORCE_SPARK_VALIDATION"]),
    (6, {"hasSegments": True},
     ["COMPUTE_STATISTICS", "VALIDATE_MATCHING", "OPTIONAL_SEGMENTS_DATASET", "FIXED_DEMOGRAPHICS_NA_BUG",
      "FIXED_SEGMENTS_DIST_DEDUPE_BUG", "VALIDATE_SEGMENTS"]),
    (12, {"dropInvalidRows": True}, [*FIXED_15[3:], "DROP_INVALID_ROWS"]),
    (13, {}, FIXED_15[2:]),
    (14, {"forceSparkValidation": True, "dropInvalidRows": True},
     [*FIXED_15[1:], "FORCE_SPARK_VALIDATION", "DROP_INVALID_ROWS"]),
    (15, {}, FIXED_15),
    (15, ALL_ON, FIXED_15 + SWITCHED),
])
def test_creation_sets_the_features(pb, version, overrides, features):
    lab = create(pb, version, **overrides)
    assert _vob_py.get_data_lab_features_serialized(lab) == features
    assert list(json.loads(lab)["v0"]["compute"]) == [f"v{version}"]


@pytest.mark.parametrize("version, overrides, optional, required", [
    (0, {}, [flag("MATCHING_DATA"), flag("SEGMENTS_DATA"), prop("MATCHING_DATA_USER_ID_FORMAT", "STRING"),
             prop("MATCHING_DATA_USER_ID_HASHING_ALGORITHM", "UNHASHED")], []),
    (1, {}, [flag("MATCHING_DATA"), flag("SEGMENTS_DATA"), prop("MATCHING_DATA_USER_ID_FORMAT", "STRING"),
             prop("MATCHING_DATA_USER_ID_HASHING_ALGORITHM", "UNHASHED")],
     [flag("MULTIPLE_MATCHING_ID", SUPPORTED)]),
    (6, {**ALL_ON, "dropInvalidRows": True, "matchingIdFormat": "EMAIL", "matchingIdHashingAlgorithm": "SHA256_HEX"},
     [flag("MATCHING_DATA"), flag("SEGMENTS_DATA"), flag("DEMOGRAPHICS_DATA"), flag("EMBEDDINGS_DATA"),
      prop("MATCHING_DATA_USER_ID_FORMAT", "EMAIL"), prop("MATCHING_DATA_USER_ID_HASHING_ALGORITHM", "SHA256_HEX")],
     [flag("MULTIPLE_MATCHING_ID", SUPPORTED)]),
    (15, {**ALL_ON, "matchingIdHashingAlgorithm": "SHA256_HEX"},
     [flag("MATCHING_DATA"), flag("SEGMENTS_DATA"), flag("DEMOGRAPHICS_DATA"), flag("EMBEDDINGS_DATA"),
      prop("MATCHING_DATA_USER_ID_FORMAT", "STRING"), prop("MATCHING_DATA_USER_ID_HASHING_ALGORITHM", "SHA256_HEX")],
     [flag("MULTIPLE_MATCHING_ID", SUPPORTED), flag("DROP_INVALID_ROWS", SUPPORTED)]),
    (15, {"hasEmbeddings": True},
     [flag("MATCHING_DATA"), flag("EMBEDDINGS_DATA"), prop("MATCHING_DATA_USER_ID_FORMAT", "STRING"),
      prop("MATCHING_DATA_USER_ID_HASHING_ALGORITHM", "UNHASHED")],
     [flag("MULTIPLE_MATCHING_ID", SUPPORTED)]),
])
def test_creation_sets_the_provided_requirements(pb, version, overrides, optional, required):
    assert json.loads(create(pb, version, **overrides))["v0"]["provides"] == {"optional": optional, "required": required}


def test_creation_defaults_and_the_compute_record(pb):
    request = create_request(pb, 15)
    del request["forceSparkValidation"], request["dropInvalidRows"], request["matchingIdHashingAlgorithm"]
    lab = json.loads(_vob_py.create_data_lab_serialized(json.dumps({"v15": request})))
    # An omitted dropInvalidRows reads as true, an omitted forceSparkValidation as false.
    assert lab["v0"]["features"] == [*FIXED_15, "DROP_INVALID_ROWS"]
    assert lab["v0"]["provides"]["required"][-1] == flag("DROP_INVALID_ROWS", SUPPORTED)
    assert list(lab["v0"]) == ["features", "provides", "compute"]
    compute = lab["v0"]["compute"]["v15"]
    assert compute == {"id": "lab-id", "name": "Lab", "publisherEmail": "pub@x", "numEmbeddings": 3,
                       "matchingIdFormat": "STRING", "matchingIdHashingAlgorithm": None,
                       "authenticationRootCertificatePem": "PEM",
                       "driverEnclaveSpecification": request["driverEnclaveSpecification"],
                       "pythonEnclaveSpecification": request["pythonEnclaveSpecification"]}
    assert list(compute) == ["id", "name", "publisherEmail", "numEmbeddings", "matchingIdFormat",
                             "matchingIdHashingAlgorithm", "authenticationRootCertificatePem",
                             "driverEnclaveSpecification", "pythonEnclaveSpecification"]
    # numEmbeddings is kept as given, whatever hasEmbeddings says and however large.
    big = json.loads(create(pb, 15, numEmbeddings=2 ** 64 - 1))
    assert big["v0"]["compute"]["v15"]["numEmbeddings"] == 2 ** 64 - 1


def test_older_requests_skip_newer_members(pb):
    # A version 6 request carrying dropInvalidRows and a version 1 request carrying hasSegments read
    # with those members skipped.
    six = create_request(pb, 6, dropInvalidRows=True)
    lab = json.loads(_vob_py.create_data_lab_serialized(json.dumps({"v6": six})))
    assert "DROP_INVALID_ROWS" not in lab["v0"]["features"]
    assert lab["v0"]["provides"]["required"] == [flag("MULTIPLE_MATCHING_ID", SUPPORTED)]
    one = create_request(pb, 1, hasSegments=False, forceSparkValidation=True)
    lab = json.loads(_vob_py.create_data_lab_serialized(json.dumps({"v1": one})))
    assert "VALIDATE_SEGMENTS" in lab["v0"]["features"] and "FORCE_SPARK_VALIDATION" not in lab["v0"]["features"]


def array_form(pb, version, count):
    request = create_request(pb, version)
    return json.dumps({f"v{version}": list(request.values())[:count]})


@pytest.mark.parametrize("text, message", [
    ("", "EOF while parsing a value at line 1 column 0"),
    ("{}", "expected value at line 1 column 2"),
    (f'{{"{versions.UNKNOWN_TAG}":{{}}}}',
     f"{versions.unknown_variant('data_lab')} at line 1 column {len(versions.UNKNOWN_TAG) + 3}"),
    ('"v15"', "invalid type: unit variant, expected newtype variant"),
    ("[]", "expected value at line 1 column 1"),
    ('{"v15":1}', "invalid type: integer `1`, expected struct CreateDataLabComputeV15 at line 1 column 8"),
    ('{"v2":{"id":"x","name":"n","publisherEmail":"p"}}', "missing field `hasSegments` at line 1 column 48"),
    ('{"v0":{"id":"x","id":"x"}}', "duplicate field `id` at line 1 column 20"),
    ('{"v15":{"hasSegments":null}}', "invalid type: null, expected a boolean at line 1 column 26"),
    ('{"v15":{"numEmbeddings":-1}}', "invalid value: integer `-1`, expected u64 at line 1 column 26"),
    ('{"v15":{"numEmbeddings":2.0}}', "invalid type: floating point `2.0`, expected u64 at line 1 column 27"),
    ('{"v15":{"numEmbeddings":18446744073709551616}}',
     "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 44"),
    ('{"v15":{"matchingIdHashingAlgorithm":"sha256_hex"}}',
     "unknown variant `sha256_hex`, expected `SHA256_HEX` at line 1 column 49"),
])
def test_creation_reading_errors(text, message):
    assert failure(_vob_py.create_data_lab_serialized, text) == CREATE + message


def test_creation_array_forms(pb):
    assert "v0" in json.loads(_vob_py.create_data_lab_serialized(array_form(pb, 0, 11)))["v0"]["compute"]
    assert failure(_vob_py.create_data_lab_serialized, array_form(pb, 0, 10)).startswith(
        CREATE + "invalid length 10, expected struct CreateDataLabComputeV0 with 11 elements at line 1 column ")
    too_long = json.loads(array_form(pb, 0, 11))
    too_long["v0"].append(True)
    assert failure(_vob_py.create_data_lab_serialized, json.dumps(too_long)).startswith(CREATE + "trailing characters")
    # Version 15 without its two trailing switches: forced Spark off, dropping on.
    lab = json.loads(_vob_py.create_data_lab_serialized(array_form(pb, 15, 12)))
    assert lab["v0"]["features"] == [*FIXED_15, "DROP_INVALID_ROWS"]


def test_created_data_labs_read_back_with_their_version(pb):
    for version in versions.numbers("data_lab"):
        lab = create(pb, version)
        assert list(json.loads(lab)["v0"]["compute"]) == [f"v{version}"]
        # Writing back through the update leaves a created data lab as it is apart from the three members.
        same = _vob_py.update_data_lab_enclave_specifications_serialized(
            lab, json.dumps(enclave_spec(pb, "driver", 1)), json.dumps(enclave_spec(pb, "python", 2)), "PEM")
        assert same == lab


# ---------------------------------------------------------------------------------------------
# Compile

ENV = ["__data_lab_python_env_env_creation_script", "__data_lab_python_env_env_requirements",
       "__data_lab_python_env_env_create", "__data_lab_python_env_env_report",
       "__data_lab_python_env_env_activation_script"]
SHARED_VALIDATION = ["__validation_python_env_env_creation_script", "__validation_python_env_env_requirements",
                     "__validation_python_env_env_create", "__validation_python_env_env_report",
                     "__validation_python_env_env_activation_script", "__validation_script", "__validation_check"]
DATASETS = ["matching", "segments", "demographics", "embeddings"]
PROVIDED_BY = {"segments": "SEGMENTS_DATA", "demographics": "DEMOGRAPHICS_DATA", "embeddings": "EMBEDDINGS_DATA"}


def validation_ids(dataset):
    return [f"{dataset}_validation_{suffix}" for suffix in ("args", "config")] + [f"{dataset}_validation"] + [
        f"{dataset}_validation_{suffix}" for suffix in ("log", "report", "check")]


def expected_ids(datasets):
    out = [*ENV, "qj_media_dcr", "qj_media_dcr_api", "attestation_specification-driver",
           "attestation_specification-python"]
    for i, dataset in enumerate(datasets):
        out += [dataset, *(SHARED_VALIDATION if i == 0 else []), *validation_ids(dataset)]
    return out + ["publisher_data_statistics_script", "data_lab_config", "publisher_data_statistics",
                  "authentication_method", "permission_publisher_pub@x"]


def expected_permissions(datasets):
    out = []
    for d in datasets:
        out += [f"leafCrudPermission:{d}", f"executeComputePermission:{d}",
                "executeComputePermission:__validation_python_env_env_report",
                "retrieveComputeResultPermission:__validation_python_env_env_report"]
        for suffix in ("check", "report", "log"):
            out += [f"executeComputePermission:{d}_validation_{suffix}",
                    f"retrieveComputeResultPermission:{d}_validation_{suffix}"]
    return out + ["executeComputePermission:publisher_data_statistics",
                  "retrieveComputeResultPermission:publisher_data_statistics",
                  "executeComputePermission:__data_lab_python_env_env_report",
                  "retrieveComputeResultPermission:__data_lab_python_env_env_report",
                  "updateDataRoomStatusPermission", "retrieveDataRoomPermission", "retrieveAuditLogPermission"]


def expected_config(datasets):
    config = {"dataset_users": {"path": "/input/matching/dataset.parquet"}}
    for d, key in (("segments", "dataset_segments"), ("demographics", "dataset_demographics"),
                   ("embeddings", "dataset_embeddings")):
        config[key] = {"path": f"/input/{d}/dataset.parquet"} if d in datasets else None
    return config


def validation_args(pb, data_room, dataset):
    return json.loads(static_content(pb, by_id(data_room)[f"{dataset}_validation_args"]))


def validation_columns(pb, data_room, dataset):
    config = json.loads(static_content(pb, by_id(data_room)[f"{dataset}_validation_config"]))
    return [(c["name"], c["formatType"], c["allowNull"]) for c in config["config"]["columns"]], config["config"]["table"]


@pytest.mark.parametrize("datasets", [
    ["matching"],
    ["matching", "segments"],
    ["matching", "demographics"],
    ["matching", "embeddings"],
    ["matching", "segments", "embeddings"],
    DATASETS,
])
@pytest.mark.parametrize("version", [13, 14, 15])
def test_compile_by_dataset_combination(pb, version, datasets):
    overrides = {"hasSegments": "segments" in datasets, "hasDemographics": "demographics" in datasets,
                 "hasEmbeddings": "embeddings" in datasets}
    data_room = compile_lab(pb, create(pb, version, **overrides))
    assert ids(data_room) == expected_ids(datasets)
    assert (data_room.id, data_room.name, data_room.description) == ("lab-id", "Lab", "Lab")
    assert data_room.governance_protocol.WhichOneof("policy") == "staticDataRoomPolicy"
    elements = by_id(data_room)
    user = elements["permission_publisher_pub@x"].userPermission
    assert (user.email, user.authentication_method_id) == ("pub@x", "authentication_method")
    assert permission_names(user) == expected_permissions(datasets)
    assert json.loads(static_content(pb, elements["data_lab_config"])) == expected_config(datasets)
    statistics = elements["publisher_data_statistics"]
    expected_mounts = [("publisher_data_statistics.py", "publisher_data_statistics_script"),
                       ("datalab_config.json", "data_lab_config"), ("qj_media_dcr.tar.gz", "qj_media_dcr"),
                       ("qj_media_dcr_api.tar.gz", "qj_media_dcr_api"),
                       *[(d, f"{d}_validation") for d in datasets],
                       ("custom_environment", "__data_lab_python_env_env_create"),
                       ("env_activation.sh", "__data_lab_python_env_env_activation_script")]
    assert mounts(pb, statistics) == expected_mounts
    branch = statistics.computeNode.branch
    assert list(branch.dependencies) == [dependency for _, dependency in expected_mounts]
    assert (branch.attestation_specification_id, branch.protocol.version) == ("attestation_specification-python", 2)
    assert branch.output_format == pb.data_room.ComputeNodeOutputFormat.Value("ZIP")
    container = image(pb, statistics)
    assert list(container.command) == ["bash", "/input/env_activation.sh", "/input/publisher_data_statistics.py"]
    assert (container.output_path, container.enable_logs_on_error, container.enable_logs_on_success) == (
        "/output", True, True)
    assert not container.HasField("minimum_container_memory_size")
    for dataset in datasets:
        leaf = elements[dataset].computeNode
        assert leaf.node_name == dataset and leaf.leaf.is_required and not leaf.HasField("rate_limiting")
        assert validation_args(pb, data_room, dataset) == {
            "should_write_parquet": True, "force_spark_validation": False, "should_drop_invalid_rows": False}


def test_compile_places_the_enclaves_and_the_embedded_files(pb):
    data_room = compile_lab(pb, create(pb, 15, authenticationRootCertificatePem="ROOT\n"))
    elements = by_id(data_room)
    assert elements["attestation_specification-driver"].attestationSpecification == attestation(pb, b"driver")
    assert elements["attestation_specification-python"].attestationSpecification == attestation(pb, b"python")
    for node, file in [("qj_media_dcr", "v15/qj_media_dcr.tar.gz"), ("qj_media_dcr_api", "v15/qj_media_dcr_api.tar.gz"),
                       ("publisher_data_statistics_script", "v15/publisher_data_statistics.py")]:
        assert static_content(pb, elements[node]) == (ROOT_SCRIPTS / file).read_bytes(), node
        branch = elements[node].computeNode.branch
        assert (branch.attestation_specification_id, branch.protocol.version) == ("attestation_specification-driver", 1)
        assert list(branch.dependencies) == [] and branch.output_format == pb.data_room.ComputeNodeOutputFormat.Value("RAW")
    assert static_content(pb, elements["__data_lab_python_env_env_requirements"]) == b"pydantic==2.9.2"
    method = elements["authentication_method"].authenticationMethod
    assert method.qj_pki.root_certificate_pem == b"ROOT\n"
    assert not method.HasField("personal_pki") and not method.HasField("dcr_secret")
    for version in (13, 14):
        older = by_id(compile_lab(pb, create(pb, version)))
        assert static_content(pb, older["qj_media_dcr"]) == (ROOT_SCRIPTS / "v13/qj_media_dcr.tar.gz").read_bytes()


@pytest.mark.parametrize("version", [13, 14, 15])
def test_versions_differ_in_their_validation_generation_and_archive(pb, version):
    pin = (ROOT_SCRIPTS.parent / "validation" / f"v{version}" / "requirements.txt").read_bytes()
    lab = json.loads(create(pb, 15, **ALL_ON))
    lab["v0"]["compute"] = {f"v{version}": lab["v0"]["compute"]["v15"]}
    data_room = compile_lab(pb, json.dumps(lab))
    assert static_content(pb, by_id(data_room)["__validation_python_env_env_requirements"]) == pin
    latest = compile_lab(pb, create(pb, 15, **ALL_ON))
    # Element ids, mounts and permissions are the same in every version.
    assert ids(data_room) == ids(latest)
    assert (permission_names(by_id(data_room)["permission_publisher_pub@x"].userPermission)
            == permission_names(by_id(latest)["permission_publisher_pub@x"].userPermission))
    differing = {e.id for e, f in zip(data_room.initial_configuration.elements, latest.initial_configuration.elements)
                 if e != f}
    assert differing <= {"qj_media_dcr", "__validation_python_env_env_requirements",
                         "__validation_python_env_env_create", "__validation_script"}


def test_switches_reach_the_validation_and_nothing_else(pb):
    plain = create(pb, 15, hasSegments=True, hasDemographics=True, hasEmbeddings=True)
    base = json.loads(plain)["v0"]["features"]
    on = compile_lab(pb, data_lab_with(pb, 15, features=[*base, "FORCE_SPARK_VALIDATION", "DROP_INVALID_ROWS"],
                                       optional=json.loads(plain)["v0"]["provides"]["optional"]))
    for dataset in DATASETS:
        assert validation_args(pb, on, dataset) == {"should_write_parquet": True, "force_spark_validation": True,
                                                    "should_drop_invalid_rows": dataset != "embeddings"}, dataset
    # Features the compiler does not ask for, and repeated ones, leave the bytes unchanged.
    reference = _vob_py.compile_data_lab_serialized(plain)
    for features in ([f for f in base if f not in ("VALIDATION_FILE_TYPE_DETECTION", "MDCR_DATA_NODE_NAMES")],
                     [*base, *base], [], ["SOMETHING_ELSE"]):
        lab = json.loads(plain)
        lab["v0"]["features"] = features
        assert _vob_py.compile_data_lab_serialized(json.dumps(lab)) == reference, features


@pytest.mark.parametrize("optional, required, datasets", [
    # Only DATASET details count, in either list.
    ([flag("EMBEDDINGS_DATA", SUPPORTED)], [], ["matching"]),
    ([flag("EMBEDDINGS_DATA", None)], [], ["matching"]),
    ([], [flag("DEMOGRAPHICS_DATA")], ["matching", "demographics"]),
    ([flag("EMBEDDINGS_DATA"), flag("SEGMENTS_DATA")], [], ["matching", "segments", "embeddings"]),
    # The matching dataset is there whatever the flags say.
    ([], [], ["matching"]),
])
def test_provided_flags_select_the_datasets(pb, optional, required, datasets):
    data_room = compile_lab(pb, data_lab_with(pb, 15, optional=optional, required=required))
    assert ids(data_room) == expected_ids(datasets)


@pytest.mark.parametrize("num, columns", [
    (0, []),
    (3, [("e0", "FLOAT", True), ("e1", "FLOAT", True), ("e2", "FLOAT", True)]),
])
def test_embeddings_schema(pb, num, columns):
    data_room = compile_lab(pb, create(pb, 15, hasEmbeddings=True, numEmbeddings=num))
    found, table = validation_columns(pb, data_room, "embeddings")
    assert found == [("user_id", "STRING", False), ("scope", "STRING", False), *columns]
    assert table == {"uniqueness": {"uniqueKeys": [{"columns": [0, 1]}]}}


def test_number_of_embeddings_is_bounded_at_compile(pb):
    at_bound = compile_lab(pb, create(pb, 15, hasEmbeddings=True, numEmbeddings=65536))
    found, _ = validation_columns(pb, at_bound, "embeddings")
    assert len(found) == 65538 and found[-1] == ("e65535", "FLOAT", True)
    for num in (65537, 2 ** 64 - 1):
        lab = create(pb, 15, hasEmbeddings=True, numEmbeddings=num)
        assert failure(_vob_py.compile_data_lab_serialized, lab) == COMPILE + (
            f"Cannot compile a data lab with {num} embedding columns (numEmbeddings): at most 65536 are supported")
    # Without an embeddings dataset the number is not used, and the data lab compiles.
    assert compile_lab(pb, create(pb, 15, numEmbeddings=2 ** 64 - 1)).id == "lab-id"


def test_publisher_email_is_used_as_given(pb):
    data_room = compile_lab(pb, create(pb, 15, publisherEmail="Pub@X "))
    last = data_room.initial_configuration.elements[-1]
    assert (last.id, last.userPermission.email) == ("permission_publisher_Pub@X ", "Pub@X ")


def spec_with(pb, base64_text, protocol=1):
    return {"id": "driver", "attestationProtoBase64": base64_text, "workerProtocol": protocol}


@pytest.mark.parametrize("driver, python, message", [
    ("@@@@", None, "Failed to decode attestation specification: Invalid byte 64, offset 0."),
    ("QR==", None, "Failed to decode attestation specification: Invalid last symbol 82, offset 1."),
    ("QUJDR", None, "Failed to decode attestation specification: Encoded text cannot have a 6-bit remainder."),
    ("", None, "failed to decode Protobuf message: "),
    (base64.b64encode(b"\x05ab").decode(), None, "failed to decode Protobuf message: "),
    # The driver is decoded first.
    ("@@@@", "@@@@", "Failed to decode attestation specification: Invalid byte 64, offset 0."),
    (None, "A", "Failed to decode attestation specification: "),
])
def test_attestation_errors(pb, driver, python, message):
    overrides = {}
    if driver is not None:
        overrides["driverEnclaveSpecification"] = spec_with(pb, driver)
    if python is not None:
        overrides["pythonEnclaveSpecification"] = spec_with(pb, python)
    assert failure(_vob_py.compile_data_lab_serialized, create(pb, 15, **overrides)).startswith(COMPILE + message)


def test_unknown_and_unbuilt_computes(pb):
    lab = json.loads(create(pb, 15))
    for compute in ({versions.UNKNOWN_TAG: {}}, None, {"v15": {"id": "x"}}, "v15", {"v15": lab["v0"]["compute"]["v15"], "v14": {}}):
        unknown = dict(lab["v0"], compute=compute)
        text = json.dumps({"v0": unknown})
        assert failure(_vob_py.compile_data_lab_serialized, text) == COMPILE + UNKNOWN
        assert _vob_py.get_data_lab_features_serialized(text) == lab["v0"]["features"]
        spec = json.dumps(enclave_spec(pb, "d", 1))
        assert failure(_vob_py.update_data_lab_enclave_specifications_serialized, text, spec, spec, "") == UPDATE + UNKNOWN
    # Every older version's statistics resources are embedded: their computes are built.
    for version in (0, 7, 12):
        assert compile_lab(pb, create(pb, version)).id == "lab-id"


@pytest.mark.parametrize("text, message", [
    ('{"v1":{}}', "unknown variant `v1`, expected `v0` at line 1 column 5"),
    ('"v0"', "invalid type: unit variant, expected newtype variant"),
    ('{"v0":{"features":[],"provides":{"optional":[],"required":[]}}}', "missing field `compute` at line 1 column 62"),
    ('{"v0":{"features":[],"features":[]}}', "duplicate field `features` at line 1 column 31"),
])
def test_data_lab_reading_errors(text, message):
    assert failure(_vob_py.compile_data_lab_serialized, text) == COMPILE + message
    assert failure(_vob_py.get_data_lab_features_serialized, text) == FEATURES + message


def test_data_lab_forms_and_trailing_text(pb):
    lab = json.loads(create(pb, 15))
    inner = lab["v0"]
    reordered = json.dumps({"v0": {"compute": inner["compute"], "comment": [1], "provides": inner["provides"],
                                   "features": inner["features"]}})
    as_array = json.dumps({"v0": [inner["features"], inner["provides"], inner["compute"]]})
    reference = _vob_py.compile_data_lab_serialized(json.dumps(lab))
    spec = json.dumps(enclave_spec(pb, "driver", 1))
    python_spec = json.dumps(enclave_spec(pb, "python", 2))
    for text in (reordered, as_array, json.dumps(lab, indent=2) + " \n\t"):
        assert _vob_py.compile_data_lab_serialized(text) == reference
        assert _vob_py.update_data_lab_enclave_specifications_serialized(text, spec, python_spec, "PEM") == \
            json.dumps(lab, separators=(",", ":"))
    for function, prefix in ((_vob_py.compile_data_lab_serialized, COMPILE),
                             (_vob_py.get_data_lab_features_serialized, FEATURES)):
        assert failure(function, json.dumps(lab) + " x").startswith(prefix + "trailing characters")
    assert _vob_py.get_data_lab_features_serialized(data_lab_with(pb, 15, features=["B", "A", "B"])) == ["B", "A", "B"]
    assert _vob_py.get_data_lab_features_serialized(data_lab_with(pb, 15, features=[])) == []


def test_compiled_output_is_length_delimited_and_deterministic(pb):
    text = create(pb, 15, **ALL_ON)
    first = _vob_py.compile_data_lab_serialized(text)
    assert first == _vob_py.compile_data_lab_serialized(text)
    assert parse(pb.data_room.DataRoom, first).id == "lab-id"


# ---------------------------------------------------------------------------------------------
# Enclave-specification update

def test_update_replaces_three_members_and_keeps_everything_else_byte_for_byte(pb):
    original = create(pb, 7, name="Lab é \"quoted\"", hasSegments=True, numEmbeddings=12,
                      matchingIdFormat="EMAIL", matchingIdHashingAlgorithm="SHA256_HEX", dropInvalidRows=True)
    driver = {"id": "new-driver", "attestationProtoBase64": "not base64 at all", "workerProtocol": 0}
    python = {"workerProtocol": 4294967295, "id": "new-python", "attestationProtoBase64": "", "extra": [1]}
    updated = _vob_py.update_data_lab_enclave_specifications_serialized(
        original, json.dumps(driver), json.dumps(python), "")
    expected = json.loads(original)
    expected["v0"]["compute"]["v7"].update({
        "authenticationRootCertificatePem": "",
        "driverEnclaveSpecification": driver,
        "pythonEnclaveSpecification": {"id": "new-python", "attestationProtoBase64": "", "workerProtocol": 4294967295}})
    assert updated == json.dumps(expected, separators=(",", ":"), ensure_ascii=False)
    # The specifications are checked only when the data lab is compiled (version 15 here, since
    # version 7 does not compile yet).
    lab = json.loads(updated)
    lab["v0"]["compute"] = {"v15": lab["v0"]["compute"]["v7"]}
    assert failure(_vob_py.compile_data_lab_serialized, json.dumps(lab)).startswith(
        COMPILE + "Failed to decode attestation specification: ")


@pytest.mark.parametrize("driver, python, message", [
    ('{"id":"d","attestationProtoBase64":""}', "{}", "missing field `workerProtocol` at line 1 column 38"),
    ('{"id":"d","attestationProtoBase64":"","workerProtocol":4294967296}', "{}",
     "invalid value: integer `4294967296`, expected u32 at line 1 column 65"),
    ('{"id":"d","attestationProtoBase64":"","workerProtocol":0}', '{"id":"d","attestationProtoBase64":"","workerProtocol":-1}',
     "invalid value: integer `-1`, expected u32 at line 1 column 57"),
    ('["d","",1,2]', "{}", "trailing characters at line 1 column 11"),
])
def test_update_reading_errors(pb, driver, python, message):
    lab = create(pb, 15)
    assert failure(_vob_py.update_data_lab_enclave_specifications_serialized, lab, driver, python, "x") == UPDATE + message
    # All three texts are read before the compute version is looked at.
    unknown = json.loads(lab)
    unknown["v0"]["compute"] = {"v999999": {}}
    assert failure(_vob_py.update_data_lab_enclave_specifications_serialized, json.dumps(unknown), driver, python,
                   "x") == UPDATE + message


def test_update_accepts_the_array_form_of_a_specification(pb):
    updated = json.loads(_vob_py.update_data_lab_enclave_specifications_serialized(
        create(pb, 15), '["d","",0]', '["p","QQ==",7]', "cert"))["v0"]["compute"]["v15"]
    assert updated["driverEnclaveSpecification"] == {"id": "d", "attestationProtoBase64": "", "workerProtocol": 0}
    assert updated["pythonEnclaveSpecification"] == {"id": "p", "attestationProtoBase64": "QQ==", "workerProtocol": 7}
    assert updated["authenticationRootCertificatePem"] == "cert"


# ---------------------------------------------------------------------------------------------
# Compatibility

def media_insights_room(pb, **overrides):
    return create_media_insights(pb, 5, **overrides)


def with_consumes(room_text, **consumes):
    room = json.loads(room_text)
    room["v0"]["consumes"].update(consumes)
    return json.dumps(room)


def has(name, details=DATASET):
    return {"has": {"name": name, "details": details}}


@pytest.mark.parametrize("lab, room, compatible", [
    # A version 15 data lab requires MULTIPLE_MATCHING_ID, which media-insights rooms accept.
    ({}, {}, True),
    # ... and DROP_INVALID_ROWS when it drops invalid rows, which they do not.
    ({"dropInvalidRows": True}, {}, False),
    ({}, {"enableInsights": True}, False),
    ({"hasSegments": True}, {"enableInsights": True}, True),
    ({"hasEmbeddings": True}, {"enableLookalike": True}, True),
    ({"hasDemographics": True}, {"enableLookalike": True}, False),
    ({}, {"matchingIdFormat": "EMAIL"}, False),
    ({"matchingIdHashingAlgorithm": "SHA256_HEX"}, {}, False),
    ({"matchingIdHashingAlgorithm": "SHA256_HEX"}, {"hashMatchingIdWith": "SHA256_HEX"}, True),
])
def test_compatibility_with_media_insights_rooms(pb, lab, room, compatible):
    assert _vob_py.is_data_lab_compatible_with_media_insights_dcr_serialized(
        create(pb, 15, **lab), media_insights_room(pb, **room)) is compatible


@pytest.mark.parametrize("consumes, compatible", [
    ({"optional": [], "required": None}, False),  # MULTIPLE_MATCHING_ID is not accepted
    ({"optional": [flag("MULTIPLE_MATCHING_ID", SUPPORTED)], "required": None}, True),
    ({"optional": [flag("MULTIPLE_MATCHING_ID", SUPPORTED)], "required": {"and": []}}, True),
    ({"optional": [flag("MULTIPLE_MATCHING_ID", SUPPORTED)], "required": {"or": []}}, False),
    # A top-level operand satisfied by the required flag alone accepts it.
    ({"optional": [], "required": {"and": [has("MULTIPLE_MATCHING_ID", SUPPORTED), has("MATCHING_DATA")]}}, True),
    ({"optional": [], "required": {"or": [{"and": [has("MULTIPLE_MATCHING_ID", SUPPORTED), has("MATCHING_DATA")]}]}},
     False),
    ({"optional": [flag("MULTIPLE_MATCHING_ID", SUPPORTED)],
      "required": {"exclusiveOr": [has("MATCHING_DATA"), has("SEGMENTS_DATA")]}}, True),
    ({"optional": [flag("MULTIPLE_MATCHING_ID", SUPPORTED)],
      "required": {"exclusiveOr": [has("MATCHING_DATA"), has("MULTIPLE_MATCHING_ID", SUPPORTED)]}}, False),
])
def test_compatibility_with_consumer_requirements(pb, consumes, compatible):
    room = with_consumes(media_insights_room(pb), **consumes)
    assert _vob_py.is_data_lab_compatible_with_media_insights_dcr_serialized(create(pb, 15), room) is compatible


def test_compatibility_ignores_the_computes(pb):
    lab = json.loads(create(pb, 15))
    lab["v0"]["compute"] = None
    room = json.loads(media_insights_room(pb))
    room["v0"]["compute"] = {"v9": {}}
    assert _vob_py.is_data_lab_compatible_with_media_insights_dcr_serialized(json.dumps(lab), json.dumps(room)) is True
    # A version 0 data lab requires nothing, so even a room accepting nothing takes it.
    empty = with_consumes(media_insights_room(pb), optional=[], required=None)
    assert _vob_py.is_data_lab_compatible_with_media_insights_dcr_serialized(create(pb, 0), empty) is True
    unknown_details = data_lab_with(pb, 0, required=[flag("X", {"type": "NEW"})])
    assert _vob_py.is_data_lab_compatible_with_media_insights_dcr_serialized(unknown_details, empty) is False


def lookalike_room(pb, compute_version):
    from test_lookalike_media import create as create_lookalike
    return create_lookalike(pb, compute_version)


@pytest.mark.parametrize("lab_version, lab, compute_version, compatible", [
    # Lookalike rooms require the matching and segments datasets, and name the demographics and
    # embeddings ones as optional.
    (15, {}, 3, False),
    (15, {"hasEmbeddings": True, "hasDemographics": True}, 3, False),
    (15, {"hasSegments": True}, 1, True),
    (15, {"hasSegments": True}, 2, True),
    (15, {"hasSegments": True}, 3, True),
    # The version 15 data lab requires MULTIPLE_MATCHING_ID, which lookalike computes accept from
    # version 1 on ...
    (15, {"hasSegments": True}, 0, False),
    # ... and DROP_INVALID_ROWS when it drops invalid rows, which none names.
    (15, {"hasSegments": True, "dropInvalidRows": True}, 3, False),
    # A version 0 data lab provides matching and segments and requires nothing.
    (0, {}, 0, True),
    (0, {}, 3, True),
])
def test_compatibility_with_lookalike_rooms(pb, lab_version, lab, compute_version, compatible):
    assert _vob_py.is_data_lab_compatible_with_lookalike_media_dcr_serialized(
        create(pb, lab_version, **lab), lookalike_room(pb, compute_version)) is compatible


def test_compatibility_reports_a_malformed_lookalike_room(pb):
    assert (failure(_vob_py.is_data_lab_compatible_with_lookalike_media_dcr_serialized, create(pb, 15), '{"v3":{}}')
            == CHECK + "missing field `features` at line 1 column 8")


@pytest.mark.parametrize("function", [
    _vob_py.is_data_lab_compatible_with_lookalike_media_dcr_serialized,
    _vob_py.is_data_lab_compatible_with_media_insights_dcr_serialized,
    _vob_py.is_data_lab_compatible_with_ab_media_dcr_serialized,
])
def test_compatibility_reads_the_data_lab_first(pb, function):
    assert failure(function, '{"v1":{}}', "{") == CHECK + "unknown variant `v1`, expected `v0` at line 1 column 5"


def test_compatibility_reports_a_malformed_room(pb):
    assert (failure(_vob_py.is_data_lab_compatible_with_media_insights_dcr_serialized, create(pb, 15), '{"v0":{}}')
            == CHECK + "missing field `features` at line 1 column 8")
