"""The rooms that ingest the advertiser's audiences together with the publisher's matching data:
"matching.db" holds the matching tables and the advertiser's audience tables, and serves the
overlap, the insights and the scoring as both the matching and the audiences database."""

import json
import os
import shutil
import sqlite3
import tempfile

from . import db, insights
from . import overlap as _overlap
from .ingest import ingest_audiences, ingest_matching
from .room_version import VERSION
from .sql import create_round_integer_fn

# The audience tables copied from the audiences' own database, with their indices.
_AUDIENCE_TABLES = {
    "advertiser": ["CREATE INDEX advertiser_matching_id_index ON advertiser (matching_id)",
                   "CREATE INDEX advertiser_audience_type_index ON advertiser (audience_type)"],
    "audience_type_map": ["CREATE INDEX audience_type_map_index ON audience_type_map (audience_type)"],
}


def ingest_matching_info(output_dir, audiences_csv_path, matching_csv_path):
    """Writes "matching.db": the publisher's matching data and the advertiser's audiences, their
    matching ids numbered alike."""
    scratch = tempfile.mkdtemp(prefix="audiences_", dir=output_dir)
    try:
        ingest_audiences(output_dir=scratch, csv_path=audiences_csv_path)
        audiences_db = os.path.join(scratch, "audiences.db")
        ingest_matching(output_dir=output_dir, audiences_db_path=audiences_db, matching_csv_path=matching_csv_path)
        connection = sqlite3.connect(os.path.join(output_dir, "matching.db"))
        try:
            cursor = connection.cursor()
            db.attach(cursor, audiences_db, "audiences")
            db.execute(cursor, "CREATE TABLE advertiser AS SELECT matching_id, audience_type FROM audiences.advertiser")
            db.execute(cursor, "CREATE TABLE audience_type_map (audience_type TEXT)")
            db.execute(cursor, "INSERT INTO audience_type_map (rowid, audience_type) "
                               "SELECT rowid, audience_type FROM audiences.audience_type_map ORDER BY rowid")
            for statements in _AUDIENCE_TABLES.values():
                for statement in statements:
                    db.execute(cursor, statement)
            connection.commit()
            db.detach(cursor, "audiences")
        finally:
            connection.close()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def compute_overlap(db_path, relevant_users_path, matching_path, output_dir="/output", round_counts_to=None):
    """"overlap.db" of the relevant users and the audiences of "matching.db"; with
    `round_counts_to`, also "overlap.json": per audience its size and its overlap, rounded to
    multiples of it. The overlap counts persons as the insights do (a relevant user's smallest
    matching id in the audience, counted once however many users share it) and never exceeds the
    audience's size."""
    _overlap.compute_overlap(db_path, relevant_users_path=relevant_users_path, matching_path=matching_path,
                             audiences_path=matching_path, output_dir=output_dir)
    if round_counts_to is None:
        return
    rounded = create_round_integer_fn(round_counts_to)
    connection = sqlite3.connect(db_path)
    try:
        cursor = connection.cursor()
        db.attach(cursor, matching_path, "matching")
        rows = cursor.execute(f"""
            WITH persons AS (
                SELECT o.audience_type AS audience_type, MIN(p.matching_id) AS matching_id
                FROM merged o
                JOIN matching.publisher p ON p.user_id = o.user_id
                JOIN matching.advertiser a ON a.matching_id = p.matching_id AND a.audience_type = o.audience_type
                GROUP BY o.user_id, o.audience_type)
            SELECT m.audience_type, {rounded("COUNT(*)")},
                   {rounded("(SELECT COUNT(DISTINCT o.matching_id) FROM persons o "
                            "WHERE o.audience_type = m.rowid)")}
            FROM matching.audience_type_map m JOIN matching.advertiser a ON a.audience_type = m.rowid
            GROUP BY m.rowid ORDER BY m.audience_type""").fetchall()
    finally:
        connection.close()
    statistics = [{"audience_type": audience_type, "advertiser_size": size, "overlap_size": min(overlap, size)}
                  for audience_type, size, overlap in rows]
    with open(os.path.join(output_dir, "overlap.json"), "w") as target:
        json.dump({"overlap_statistics": statistics}, target, indent=2)


def prepare_advertiser_data(db_path, output_dir, matching_path):
    """The advertiser's audiences of "matching.db" and the size of every audience."""
    insights.prepare_advertiser_data(output_dir=output_dir, db_path=db_path, audiences_path=matching_path)


if VERSION == 0:

    def compute_data_insights(db_path, segments_path, relevant_users_path, min_postmatch_postround_segment_size,
                              round_counts_to, min_overlap_size_in_statistics=None, **arguments):
        """The insights of the later versions; the overlap sizes are shown whatever their size
        unless a minimum is given."""
        return insights.compute_data_insights(
            db_path=db_path, segments_path=segments_path, relevant_users_path=relevant_users_path,
            min_postmatch_postround_segment_size=min_postmatch_postround_segment_size,
            min_overlap_size_in_statistics=min_overlap_size_in_statistics, round_counts_to=round_counts_to,
            **arguments)
