"""One enclave id, one enclave: the driver and the Python enclave specifications of a media room or
a data lab may share an id only with the same contents, as the enclave specifications of a
data-science room may. The attestation element and the nodes name the enclave by its id alone, so
a second specification of that id with another attestation or worker protocol is refused at
compile, in every family and version, and in data labs made by creation or by the update of their
enclave specifications."""
import base64
import json

import pytest

import _vob_py
import test_ab_media_compile as ab
import test_data_lab as data_lab
import test_lookalike_media as lookalike
import test_lookalike_media_old_versions as lookalike_old
import test_media_insights_v0_v3 as media_insights
from support.oracle import oracle, payload_of
from support.versions import numbers

def attestation_base64(tag):
    pb = oracle().attestation
    spec = pb.AttestationSpecification(intelDcap=pb.AttestationSpecificationIntelDcap(mrenclave=tag, accept_debug=True))
    body = spec.SerializeToString()
    return base64.b64encode(bytes([len(body)]) + body).decode()


def spec(tag=b"driver", protocol=1):
    return {"id": "driver", "attestationProtoBase64": attestation_base64(tag), "workerProtocol": protocol}


def with_python_spec(text, python):
    """The stored room `text` with its Python enclave specification replaced, wherever it stands."""
    def walk(value):
        if isinstance(value, dict):
            return {k: (python if k == "pythonEnclaveSpecification" else walk(v)) for k, v in value.items()}
        if isinstance(value, list):
            return [walk(v) for v in value]
        return value
    changed = walk(json.loads(text))
    assert changed != json.loads(text)
    return json.dumps(changed)


def updated_data_lab(version):
    def make():
        lab = data_lab.create(oracle(), version)
        driver = json.dumps(spec())
        return _vob_py.update_data_lab_enclave_specifications_serialized(lab, driver, driver, "PEM")
    return make


MI = (_vob_py.compile_media_insights_dcr_serialized, "Failed to compile Media Insights DCR: ")
LM = (_vob_py.compile_lookalike_media_data_room_serialized, "Failed to compile LAL DCR: ")
AB = (_vob_py.compile_ab_media_dcr_serialized, "Failed to compile Duveradu Duziruz DCR: ")
DL = (_vob_py.compile_data_lab_serialized, "Failed to compile DataLab: ")

# (room, its compile and prefix, the stored room with the driver's specification given twice)
ROOMS = [
    *[(f"media-insights v{v}", MI, lambda v=v: media_insights.create(oracle(), v, driverEnclaveSpecification=spec(),
                                                                     pythonEnclaveSpecification=spec()))
      for v in numbers("media_insights")],
    *[(f"lookalike {v}", LM, lambda v=v: lookalike_old.stored(oracle(), v, driverEnclaveSpecification=spec(),
                                                               pythonEnclaveSpecification=spec()))
      for v in ("v0", "v1", "v2")],
    *[(f"lookalike compute v{v}", LM, lambda v=v: lookalike.create(oracle(), v, driverEnclaveSpecification=spec(),
                                                                    pythonEnclaveSpecification=spec()))
      for v in numbers("lookalike_media_compute")],
    *[(f"RA-vazev v{v}", AB, lambda v=v: ab.room_with([], v, driverEnclaveSpecification=spec(),
                                                       pythonEnclaveSpecification=spec()))
      for v in numbers("ab_media")],
    *[(f"created data lab v{v}", DL, lambda v=v: data_lab.create(oracle(), v, driverEnclaveSpecification=spec(),
                                                                  pythonEnclaveSpecification=spec()))
      for v in numbers("data_lab")],
    *[(f"updated data lab v{v}", DL, updated_data_lab(v)) for v in (0, 7, 15)],
]


@pytest.mark.parametrize("compile_and_prefix, make", [r[1:] for r in ROOMS], ids=[r[0] for r in ROOMS])
def test_one_enclave_id_takes_one_enclave(compile_and_prefix, make):
    compile_room, prefix = compile_and_prefix
    stored = make()
    # Given twice alike, the enclave is one: its element twice, the same both times.
    room = oracle().data_room.DataRoom.FromString(payload_of(compile_room(stored)))
    elements = [e for e in room.initial_configuration.elements if e.id == "attestation_specification-driver"]
    assert len(elements) == 2 and elements[0] == elements[1]
    for python in (spec(b"python"), spec(protocol=2)):
        with pytest.raises(OSError) as raised:
            compile_room(with_python_spec(stored, python))
        assert str(raised.value) == prefix + "Enclave specification 'driver' is given more than once with different contents"
