"""Media-insights rooms of versions 0 to 3 created and compiled by the module and run as the platform
runs them: the advertiser's audiences through their validation, the publisher's datasets through
ingestion, then overlap, insights, the lookalike model, the available audiences, the advertiser's
view and a user list, each container node with exactly the mounts, scripts, package archive and
configuration document that the compiler placed into the room."""

import base64
import json

import pytest

import _vob_py
import mio_world as world

from support import room_runner
from support.room_runner import RoomRunner

DRIVER, PYTHON = "attestation_specification-driver", "attestation_specification-python"


def enclave_spec(spec_id, protocol):
    # An empty attestation specification, length-delimited.
    return {"id": spec_id, "attestationProtoBase64": base64.b64encode(b"\x00").decode(), "workerProtocol": protocol}


def compile_room(version: int) -> bytes:
    request = {
        "id": "mi-room", "name": "Media insights", "mainPublisherEmail": "pub@x", "mainAdvertiserEmail": "adv@x",
        "publisherEmails": ["pub@x"], "advertiserEmails": ["adv@x"], "observerEmails": [], "agencyEmails": [],
        "dataPartnerEmails": None, "enableDebugMode": False, "enableInsights": True, "enableLookalike": True,
        "enableRetargeting": True, "enableDataPartner": False, "hideAbsoluteValuesFromInsights": False,
        "enableExclusionTargeting": True,
        # Without the advertiser's download: it adds the parameter node a second time, which one
        # run of the platform cannot tell apart.
        "enableAdvertiserAudienceDownload": False,
        "enableModelPerformanceEvaluation": True, "modelEvaluation": world.EVALUATION,
        "authenticationRootCertificatePem": "PEM", "driverEnclaveSpecification": enclave_spec("driver", 1),
        "pythonEnclaveSpecification": enclave_spec("python", 2), "matchingIdFormat": "STRING",
    }
    stored = _vob_py.create_media_insights_dcr_serialized(json.dumps({f"v{version}": request}))
    return _vob_py.compile_media_insights_dcr_serialized(stored)


ACTIVATED = {"advertiser_manifest_hash": None, "activated_audiences": [
    {"audience_type": "A", "activation_type": "lookalike", "reach": 10, "is_published": True,
     "exclude_seed_audience": True},
    {"audience_type": "A", "activation_type": "retarget", "is_published": True},
    {"audience_type": "A", "activation_type": "exclusion_targeting", "is_published": True},
]}


def activated(version):
    """The leaf: exclusion targeting from version 3 on."""
    return {**ACTIVATED, "activated_audiences": [entry for entry in ACTIVATED["activated_audiences"]
                                                 if version >= 3 or entry["activation_type"] != "exclusion_targeting"]}


@pytest.mark.parametrize("version", [3, 2, 1, 0])
def test_a_room_runs_its_main_road(tmp_path, monkeypatch, namespaces, version):
    monkeypatch.setattr(room_runner, "PIP_ENV", {**room_runner.PIP_ENV, "RESULT_HASH_HASH": world.SEED_HEX,
                                                 "OMP_NUM_THREADS": "1"})
    runner = RoomRunner(compile_room(version), tmp_path, static_content=(DRIVER,), container=(PYTHON,))
    uploads = {"audiences": world.AUDIENCES, "matching": world.MATCHING, "segments": world.SEGMENTS,
               "demographics": world.DEMOGRAPHICS, "embeddings": b"",
               "activated_audiences.json": json.dumps(activated(version))}
    # The parameter of the user's request.
    requested = tmp_path / "requested_audience.json"
    kind = "exclusion_targeting" if version >= 3 else "retarget"
    requested.write_text(json.dumps({"audience_type": "A", "activation_type": kind, "reach": None}))
    run = runner.run(["compute_overlap_statistics", "compute_insights", "get_audience_user_list",
                      "retrieve_model_quality_report", "get_audiences_for_publisher"], uploads=uploads,
                     supplied={"requested_audience.json": requested}, timeout=900)
    assert run.failed is None, run.failed and run.failed.log

    a_size, a_overlap, b_size, _ = world.noisy([251, 200, 60, 50])
    assert json.loads((run.output("compute_overlap_statistics") / "overlap.json").read_text()) == {
        "overlap_statistics": [{"audience_type": "A", "advertiser_size": a_size, "overlap_size": min(a_overlap, a_size)},
                               {"audience_type": world.B, "advertiser_size": b_size, "overlap_size": 0}]}
    segments = json.loads((run.output("compute_insights") / "segments.json").read_text())
    assert [row[0] for row in segments["audiences"][0]["aggregations"][0]["rows"]] == ["sports"]
    # Version 3: the published exclusion audience "A", the matchable users outside it (those not
    # following sports); before: the retarget audience "A", the matchable sports users.
    users = (run.output("get_audience_user_list") / "audience_users.csv").read_text().split()
    assert users == sorted({world.user(i) for i in range(world.MATCHABLE) if bool(i % 4) is (version >= 3)})
    quality = json.loads((run.output("retrieve_model_quality_report") / "model_quality.json").read_text())
    if version >= 3:
        assert [group["model_name"] for group in quality["reports_by_model"]] == ["XGB", "LOGIT", "KNN"]
    else:
        assert [report["audience_type"] for report in quality["reports"]] == ["A"]
    view = json.loads((run.output("get_audiences_for_publisher") / "activated_audiences.json").read_text())
    assert view == activated(version)
