"""The independent protobuf oracle: the .proto files under tests/proto/oracle, written from the
platform's message layouts, compiled for Google's Python protobuf runtime once per test run."""

from __future__ import annotations

import atexit
import functools
import importlib
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path
from types import SimpleNamespace

PROTO_DIR = Path(__file__).resolve().parents[1] / "proto" / "oracle"


@functools.cache
def oracle() -> SimpleNamespace:
    """Every oracle package as an attribute (`oracle().data_room.DataRoom`, ...)."""
    out = Path(tempfile.mkdtemp(prefix="oracle-pb2-"))
    atexit.register(shutil.rmtree, out, True)
    protos = sorted(PROTO_DIR.glob("*.proto"))
    subprocess.run([sys.executable, "-m", "grpc_tools.protoc", f"-I{PROTO_DIR}", f"--python_out={out}",
                    *map(str, protos)], check=True)
    sys.path.insert(0, str(out))
    try:
        return SimpleNamespace(**{p.stem: importlib.import_module(f"{p.stem}_pb2") for p in protos})
    finally:
        sys.path.remove(str(out))


def payload_of(data: bytes) -> bytes:
    """The message of a length-delimited encoding, which must hold exactly one message."""
    length = shift = position = 0
    while True:
        if position >= len(data):
            raise ValueError("length-delimited message: truncated length")
        byte = data[position]
        position += 1
        length |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            break
    if len(data) != position + length:
        raise ValueError(f"length-delimited message: length {length}, but {len(data) - position} bytes follow")
    return data[position:]


def parse(message_class, data: bytes):
    """A message of `message_class` from its length-delimited encoding."""
    message = message_class()
    message.ParseFromString(payload_of(data))
    return message
