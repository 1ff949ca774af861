"""Imports one Snowflake table into the data room.

Runs as the main script of a Snowflake import node, inside the node's Python environment (which
provides snowflake-connector-python) and inside the safe-error context of the scripting wrapper.

Reads the settings "/input/code/snowflake-config" (warehouseName, databaseName, schemaName,
tableName, stageName and credentialsDependency) and the credentials "/input/<credentialsDependency>"
({"username", "password", "accountId"}); downloads every file of the stage, in listing order, and
concatenates them into "/output/dataset.csv"; writes the table's column schema to "/output/types"
as a length-delimited compute_sql.TableSchema.

Names from the settings and from the stage listing reach Snowflake only as bound values, never as
part of a statement's text, and only plain file names are written below "/scratch".
"""

import json
import os
import re
import sys

from kelvarion_util.error import SafeError

sys.path.insert(0, "/input/code")
import compute_sql_pb2  # noqa: E402

CONFIG_PATH = "/input/code/snowflake-config"
INPUT_DIR = "/input"
SCRATCH_DIR = "/scratch"
DATASET_PATH = "/output/dataset.csv"
TYPES_PATH = "/output/types"
CHUNK_SIZE = 16 * 1024 * 1024

CONFIG_KEYS = {"credentialsDependency", "databaseName", "schemaName", "stageName", "tableName", "warehouseName"}
CREDENTIAL_KEYS = {"username", "password", "accountId"}


class SnowflakeImportError(SafeError):
    pass


def read_json_object(path, keys, what):
    """The JSON object at `path`, which must hold exactly `keys`. The message names the keys only,
    never the values (the credentials are secret)."""
    try:
        with open(path, "rb") as file:
            value = json.load(file)
    except (OSError, ValueError) as error:
        raise SnowflakeImportError(f"Failed to read the {what}: {type(error).__name__}") from None
    if not isinstance(value, dict) or set(value) != keys:
        expected = ", ".join(sorted(keys))
        raise SnowflakeImportError(f"The {what} must be a JSON object with exactly the members {expected}")
    if not all(isinstance(value[key], str) for key in keys):
        raise SnowflakeImportError(f"Every member of the {what} must be a text")
    return value


def input_path(name):
    """"/input/<name>" for a relative name that stays inside "/input"."""
    parts = name.split("/")
    if not name or name.startswith("/") or ".." in parts or all(part in ("", ".") for part in parts):
        raise SnowflakeImportError(f"'{name}' is not a file name inside {INPUT_DIR}")
    return os.path.join(INPUT_DIR, name)


def scratch_path(staged_name):
    """Where GET leaves a staged file: its last path component under "/scratch"."""
    last = staged_name.rsplit("/", 1)[-1]
    if last in ("", ".", "..") or "\0" in last:
        raise SnowflakeImportError(f"Staged file '{staged_name}' has no usable file name")
    return os.path.join(SCRATCH_DIR, last)


STRING_TYPES = ("VARCHAR", "CHAR", "CHARACTER", "STRING", "TEXT")
INTEGER_TYPES = ("INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT", "BYTEINT")
FLOAT_TYPES = ("DECIMAL", "NUMERIC", "FLOAT", "FLOAT4", "FLOAT8", "DOUBLE", "DOUBLE PRECISION", "REAL")
NUMBER_INTEGER = re.compile(r"NUMBER\([0-9]+,0\)")
NUMBER_FRACTION = re.compile(r"NUMBER\([0-9]+,[1-9]+\)")
# A type name and its optional numeric parameters: "VARCHAR(16777216)", "DECIMAL(10,0)", "FLOAT".
TYPE_NAME = re.compile(r"([A-Z][A-Z0-9_]*(?: [A-Z][A-Z0-9_]*)*) *(?:\( *[0-9]+ *(?:, *[0-9]+ *)?\))?")


def primitive_type(snowflake_type):
    """The platform's primitive type of a Snowflake column type, matched by its whole type name (a
    type that merely contains a known name, such as "VECTOR(INT, 3)", is not that type)."""
    text = snowflake_type.strip().upper() if isinstance(snowflake_type, str) else ""
    if NUMBER_INTEGER.fullmatch(text):
        return compute_sql_pb2.INT64
    if NUMBER_FRACTION.fullmatch(text):
        return compute_sql_pb2.FLOAT64
    match = TYPE_NAME.fullmatch(text)
    name = match.group(1) if match else None
    if name in STRING_TYPES:
        return compute_sql_pb2.STRING
    if name in INTEGER_TYPES:
        return compute_sql_pb2.INT64
    if name in FLOAT_TYPES:
        return compute_sql_pb2.FLOAT64
    raise SnowflakeImportError(f"Failed to determine Kelvarion data type for Snowflake type {snowflake_type}")


def varint(value):
    out = bytearray()
    while value >= 0x80:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def download_stage(cursor, stage_name):
    """Every staged file, in listing order, appended to the dataset."""
    cursor.execute("LIST %s", ("@" + stage_name,))
    staged = [row[0] for row in cursor.fetchall()]
    with open(DATASET_PATH, "wb") as dataset:
        for name in staged:
            downloaded = scratch_path(name)
            cursor.execute("GET %s %s", ("@" + name, "file://" + SCRATCH_DIR))
            if not os.path.isfile(downloaded):
                raise SnowflakeImportError(f"File {downloaded} does not exist")
            with open(downloaded, "rb") as part:
                while True:
                    chunk = part.read(CHUNK_SIZE)
                    if not chunk:
                        break
                    dataset.write(chunk)
            os.remove(downloaded)


def table_schema(cursor, table_name):
    cursor.execute("DESCRIBE TABLE IDENTIFIER(%s)", (table_name,))
    schema = compute_sql_pb2.TableSchema()
    for position, row in enumerate(cursor.fetchall()):
        if not isinstance(row[0], str) or not row[0]:
            raise SnowflakeImportError(f"Column {position} of the Snowflake table has no name")
        column = schema.namedColumns.add()
        column.name = row[0]
        column.columnType.primitiveType = primitive_type(row[1])
        column.columnType.nullable = row[3] == "Y"
    return schema


def main():
    config = read_json_object(CONFIG_PATH, CONFIG_KEYS, "Snowflake configuration")
    credentials = read_json_object(input_path(config["credentialsDependency"]), CREDENTIAL_KEYS,
                                   "Snowflake credentials")

    import snowflake.connector

    connection = snowflake.connector.connect(
        user=credentials["username"],
        password=credentials["password"],
        account=credentials["accountId"],
        warehouse=config["warehouseName"],
        database=config["databaseName"],
        schema=config["schemaName"],
    )
    try:
        cursor = connection.cursor()
        try:
            download_stage(cursor, config["stageName"])
            schema = table_schema(cursor, config["tableName"])
            message = schema.SerializeToString()
            with open(TYPES_PATH, "wb") as types:
                types.write(varint(len(message)) + message)
        finally:
            cursor.close()
    finally:
        connection.close()


main()
