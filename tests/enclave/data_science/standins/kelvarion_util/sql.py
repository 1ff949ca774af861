"""Table directories as the platform's SQL workers read and write them: "dataset.csv" (rows
without header) and "types", the column schema as a length-delimited `TableSchema` message
{1 namedColumns: NamedColumn {1 name, 2 columnType: ColumnType {1 primitiveType, 2 nullable}}}
with primitive types INT64 = 0, STRING = 1, FLOAT64 = 2."""

import os

import numpy as np
import pandas as pd

INT64, STRING, FLOAT64 = 0, 1, 2
_DTYPES = {INT64: np.dtype("int64"), STRING: np.dtype("object"), FLOAT64: np.dtype("float64")}


def _varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def _read_varint(data, position):
    value, shift = 0, 0
    while True:
        byte = data[position]
        position += 1
        value |= (byte & 0x7F) << shift
        if not byte & 0x80:
            return value, position
        shift += 7


def _fields(data):
    """(field number, value) of a message: varints as int, length-delimited fields as bytes."""
    position = 0
    while position < len(data):
        key, position = _read_varint(data, position)
        number, wire = key >> 3, key & 7
        if wire == 0:
            value, position = _read_varint(data, position)
        elif wire == 2:
            size, position = _read_varint(data, position)
            value, position = data[position:position + size], position + size
        else:
            raise ValueError(f"unexpected wire type {wire}")
        yield number, value


def _delimited(number, payload):
    return _varint(number << 3 | 2) + _varint(len(payload)) + payload


def encode_schema(columns):
    """The bytes of a "types" file for [(name, primitive type, nullable)]."""
    message = b""
    for name, primitive, nullable in columns:
        column_type = (_varint(1 << 3) + _varint(primitive) if primitive else b"") + (
            _varint(2 << 3) + _varint(1) if nullable else b"")
        message += _delimited(1, _delimited(1, name.encode()) + _delimited(2, column_type))
    return _varint(len(message)) + message


def decode_schema(data):
    """[(name, primitive type, nullable)] of the bytes of a "types" file."""
    size, position = _read_varint(data, 0)
    if position + size != len(data):
        raise ValueError("types: length prefix does not match")
    columns = []
    for number, column in _fields(data[position:]):
        if number != 1:
            continue
        name, primitive, nullable = "", INT64, False
        for field, value in _fields(column):
            if field == 1:
                name = value.decode()
            elif field == 2:
                for type_field, type_value in _fields(value):
                    if type_field == 1:
                        primitive = type_value
                    elif type_field == 2:
                        nullable = bool(type_value)
        columns.append((name, primitive, nullable))
    return columns


def _get_numpy_dtypes_for_table_schema(types_path):
    with open(types_path, "rb") as source:
        return [(name, _DTYPES[primitive]) for name, primitive, _ in decode_schema(source.read())]


def _primitive(dtype):
    if pd.api.types.is_integer_dtype(dtype):
        return INT64
    if pd.api.types.is_float_dtype(dtype):
        return FLOAT64
    return STRING


def write_sql_data_to_dir(frame, directory):
    os.makedirs(directory, exist_ok=True)
    frame.to_csv(os.path.join(directory, "dataset.csv"), header=False, index=False)
    # Plain numpy integers cannot hold NULL; every other column may.
    columns = [(str(name), _primitive(dtype), not (isinstance(dtype, np.dtype) and dtype.kind in "iu"))
               for name, dtype in frame.dtypes.items()]
    with open(os.path.join(directory, "types"), "wb") as target:
        target.write(encode_schema(columns))
