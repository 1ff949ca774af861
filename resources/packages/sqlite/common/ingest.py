"""Ingestion of the uploaded CSV datasets into SQLite databases whose text keys are integer codes.

Each dataset is imported with the sqlite3 program into a raw database beside the target
("segments_raw.db" for "segments.db"), encoded into the target, and the raw database deleted.
"""

import contextlib
import json
import os

from . import db
from .error import MediaDcrError
from .helper import determine_num_embeddings
from .logger import get_logger
from .timing import timed, with_timer_report

__all__ = ["NA", "ingest_embeddings", "ingest_audiences", "ingest_matching", "ingest_segments",
           "ingest_demographics"]

NA = "N/A"


@contextlib.contextmanager
def _ingestion(output_dir, name, raw_table, raw_columns, csv_path, timer_ref):
    """Opens the target database, imports the CSV into the raw database (attached as "raw")
    and, once the block has built the target's tables, deletes the raw database."""
    target_path = os.path.join(output_dir, f"{name}.db")
    raw_path = os.path.join(output_dir, f"{name}_raw.db")
    for stale in (target_path, raw_path):
        if os.path.exists(stale):
            os.remove(stale)
    cursor, connection = db.create_cursor(target_path, output_dir)
    with timer_ref.nested("import_data"):
        raw_cursor, raw_connection = db.create_cursor(raw_path, output_dir)
        db.create_table(raw_cursor, raw_table, raw_columns)
        raw_connection.close()
        db.import_csv_file(raw_path, csv_path, raw_table)
    db.attach(cursor, raw_path, "raw")
    yield cursor
    with timer_ref.nested("cleanup"):
        db.detach(cursor, "raw")
        os.remove(raw_path)
        connection.commit()
        connection.close()


def _create_map(cursor, table, column, source, index):
    """A map table of the distinct values of a column: each value's code is its rowid 1..n."""
    db.execute(cursor, f"CREATE TABLE {table} ({column} TEXT)")
    db.execute(cursor, f"INSERT INTO {table} ({column}) SELECT DISTINCT {column} FROM {source} ORDER BY {column}")
    db.execute(cursor, f"CREATE INDEX {index} ON {table} ({column})")


def _count(cursor, table):
    return cursor.execute(f"SELECT COUNT(*) FROM {table}").fetchone()[0]


@with_timer_report
@timed("ingest_embeddings")
def ingest_embeddings(output_dir, csv_path, timer_ref=None):
    num_embeddings = determine_num_embeddings(csv_path)
    if num_embeddings is None:
        raise MediaDcrError.from_safe("Unable to determine number of embeddings")
    if num_embeddings <= 0:
        raise MediaDcrError.from_safe("Number of embeddings cannot be zero")
    columns = [("user_id", "TEXT"), ("scope", "TEXT")]
    columns += [(f"e{i}", "REAL") for i in range(num_embeddings)]
    with _ingestion(output_dir, "embeddings", "embeddings_raw", columns, csv_path, timer_ref) as cursor:
        with timer_ref.nested("sort_by_scope"):
            db.execute(cursor, "CREATE TABLE embeddings AS "
                               "SELECT * FROM raw.embeddings_raw ORDER BY scope, user_id")
        with timer_ref.nested("create_index"):
            db.execute(cursor, "CREATE INDEX embeddings_scope_user_id_index ON embeddings (scope, user_id)")
            db.execute(cursor, "CREATE INDEX embeddings_user_id_index ON embeddings (user_id)")


@with_timer_report
@timed("ingest_audiences")
def ingest_audiences(output_dir, csv_path, timer_ref=None):
    columns = [("matching_id", "TEXT"), ("audience_type", "TEXT")]
    with _ingestion(output_dir, "audiences", "advertiser_raw", columns, csv_path, timer_ref) as cursor:
        db.execute(cursor, "CREATE INDEX raw.advertiser_raw_matching_id_index ON advertiser_raw (matching_id)")
        db.execute(cursor, "CREATE INDEX raw.advertiser_raw_audience_type_index ON advertiser_raw (audience_type)")
        db.execute(cursor, "CREATE INDEX raw.advertiser_raw_index ON advertiser_raw (matching_id, audience_type)")
        with timer_ref.nested("distinct_matching_ids"):
            _create_map(cursor, "matching_ids", "matching_id", "raw.advertiser_raw", "matching_ids_matching_id_index")
        with timer_ref.nested("create_map"):
            _create_map(cursor, "audience_type_map", "audience_type", "raw.advertiser_raw", "audience_type_map_index")
        with timer_ref.nested("create_encoded_table"):
            # The raw rows in the order of their matching ids (their index on both columns holds
            # all the query needs), so that the look-ups of the codes walk the map in order
            # instead of jumping about it; the distinct rows below come out in the same order.
            db.execute(cursor, """
                CREATE TABLE advertiser_encoded AS
                SELECT m.rowid AS matching_id, a.rowid AS audience_type
                FROM raw.advertiser_raw r INDEXED BY advertiser_raw_index
                JOIN matching_ids m ON m.matching_id = r.matching_id
                JOIN audience_type_map a ON a.audience_type = r.audience_type""")
            db.execute(cursor, "CREATE INDEX advertiser_encoded_index ON advertiser_encoded (matching_id, audience_type)")
            db.execute(cursor, "CREATE TABLE advertiser AS SELECT DISTINCT matching_id, audience_type "
                               "FROM advertiser_encoded")
        with timer_ref.nested("create_index"):
            db.execute(cursor, "CREATE INDEX advertiser_matching_id_index ON advertiser (matching_id)")
            db.execute(cursor, "CREATE INDEX advertiser_audience_type_index ON advertiser (audience_type)")
        encoded_rows = _count(cursor, "advertiser_encoded")
        ingested_rows = _count(cursor, "advertiser")
        db.execute(cursor, "DROP TABLE advertiser_encoded")
    report = {"audiences": {"num_ingested_rows": ingested_rows,
                            "num_deduplicated_rows": encoded_rows - ingested_rows}}
    with open(os.path.join(output_dir, "report.json"), "w") as target:
        json.dump(report, target)


@with_timer_report
@timed("ingest_matching")
def ingest_matching(output_dir, audiences_db_path, matching_csv_path, timer_ref=None):
    columns = [("user_id", "TEXT"), ("matching_id", "TEXT")]
    with _ingestion(output_dir, "matching", "publisher_raw", columns, matching_csv_path, timer_ref) as cursor:
        db.execute(cursor, "CREATE INDEX raw.publisher_raw_matching_id_index ON publisher_raw (matching_id)")
        db.attach(cursor, audiences_db_path, "audiences")
        with timer_ref.nested("copy_ids"):
            # The advertiser's codes are kept, so both sides share one code space; the
            # publisher's own ids follow with larger codes.
            db.execute(cursor, "CREATE TABLE matching_ids (matching_id TEXT)")
            db.execute(cursor, "INSERT INTO matching_ids (rowid, matching_id) "
                               "SELECT rowid, matching_id FROM audiences.matching_ids ORDER BY rowid")
            db.execute(cursor, """
                INSERT INTO matching_ids (matching_id)
                SELECT DISTINCT r.matching_id FROM raw.publisher_raw r
                WHERE NOT EXISTS (SELECT 1 FROM audiences.matching_ids a WHERE a.matching_id = r.matching_id)
                ORDER BY r.matching_id""")
            db.execute(cursor, "CREATE INDEX matching_ids_matching_id_index ON matching_ids (matching_id)")
        db.detach(cursor, "audiences")
        with timer_ref.nested("create_encoded_table"):
            db.execute(cursor, """
                CREATE TABLE publisher AS
                SELECT r.user_id AS user_id, m.rowid AS matching_id
                FROM raw.publisher_raw r JOIN matching_ids m ON m.matching_id = r.matching_id""")
        with timer_ref.nested("create_index"):
            db.execute(cursor, "CREATE INDEX publisher_user_id_index ON publisher (user_id)")
            db.execute(cursor, "CREATE INDEX publisher_matching_id_index ON publisher (matching_id)")


@with_timer_report
@timed("ingest_segments")
def ingest_segments(output_dir, csv_path, timer_ref=None):
    columns = [("user_id", "TEXT"), ("segment", "TEXT")]
    with _ingestion(output_dir, "segments", "segments_raw", columns, csv_path, timer_ref) as cursor:
        db.execute(cursor, "CREATE INDEX raw.segments_raw_index ON segments_raw (segment, user_id)")
        with timer_ref.nested("create_encoded_table"):
            _create_map(cursor, "segment_map", "segment", "raw.segments_raw", "segment_map_index")
            db.execute(cursor, """
                CREATE TABLE segments AS
                SELECT r.user_id AS user_id, m.rowid AS segment
                FROM raw.segments_raw r JOIN segment_map m ON m.segment = r.segment""")
            db.execute(cursor, "INSERT INTO segment_map (rowid, segment) VALUES (-1, ?)", (NA,))
        with timer_ref.nested("create_index"):
            db.execute(cursor, "CREATE INDEX segments_user_id_index ON segments (user_id)")


@with_timer_report
@timed("ingest_demographics")
def ingest_demographics(output_dir, csv_path, timer_ref=None):
    columns = [("user_id", "TEXT"), ("age", "TEXT"), ("gender", "TEXT")]
    with _ingestion(output_dir, "demographics", "demographics_raw", columns, csv_path, timer_ref) as cursor:
        with timer_ref.nested("create_raw_indices"):
            db.execute(cursor, "CREATE INDEX raw.demographics_raw_age_index ON demographics_raw (age)")
            db.execute(cursor, "CREATE INDEX raw.demographics_raw_gender_index ON demographics_raw (gender)")
        with timer_ref.nested("create_maps"):
            for column in ("age", "gender"):
                # The marker row takes the code -1; the values that follow get 0, 1, 2, ...
                db.execute(cursor, f"CREATE TABLE {column}_map ({column} TEXT)")
                db.execute(cursor, f"INSERT INTO {column}_map (rowid, {column}) VALUES (-1, ?)", (NA,))
                db.execute(cursor, f"""
                    INSERT INTO {column}_map ({column})
                    SELECT DISTINCT {column} FROM raw.demographics_raw
                    WHERE {column} IS NOT NULL AND {column} != '' ORDER BY {column}""")
                db.execute(cursor, f"CREATE INDEX {column}_map_index ON {column}_map ({column})")
        with timer_ref.nested("create_encoded_table"):
            # The marker row is left out of the joins: a value spelled like the marker keeps its
            # own code instead of matching twice.
            db.execute(cursor, """
                CREATE TABLE demographics AS
                SELECT r.user_id AS user_id, COALESCE(a.rowid, -1) AS age, COALESCE(g.rowid, -1) AS gender
                FROM raw.demographics_raw r
                LEFT JOIN age_map a ON a.age = r.age AND a.rowid >= 0
                LEFT JOIN gender_map g ON g.gender = r.gender AND g.rowid >= 0""")
        with timer_ref.nested("create_index"):
            db.execute(cursor, "CREATE INDEX demographics_user_id_index ON demographics (user_id)")
    get_logger().debug("Ingested demographics from %s", csv_path)
