"""Exclusion targeting: the publisher's users outside one advertiser audience."""

import os

from . import db
from .retarget import audience_code
from .timing import timed, with_timer_report


@with_timer_report
@timed("exclusion_targeting")
def exclusion_targeting(output_dir, overlap_path, matching_path, output_csv_path, audience_type, timer_ref=None):
    """Writes the distinct publisher user ids that the overlap does not match to the audience."""
    working = os.path.join(output_dir, "exclusion_targeting.db")
    cursor, connection = db.create_cursor(working, output_dir)
    db.attach(cursor, overlap_path, "overlap")
    db.attach(cursor, matching_path, "matching")
    try:
        code = audience_code(cursor, audience_type)
        db.execute(cursor, "CREATE TABLE audience_users AS SELECT DISTINCT user_id FROM overlap.matched "
                           "WHERE audience_type = ?", (code,))
        db.execute(cursor, "CREATE INDEX audience_users_index ON audience_users (user_id)")
        db.execute(cursor, "CREATE TABLE excluded_users AS SELECT DISTINCT user_id FROM matching.publisher "
                           "WHERE user_id NOT IN (SELECT user_id FROM audience_users) ORDER BY user_id")
        db.detach(cursor, "overlap")
        db.detach(cursor, "matching")
        connection.commit()
        try:
            db.write_csv_file(working, output_csv_path, "SELECT user_id FROM excluded_users")
        finally:
            # The working database stays, empty.
            for table in ("audience_users", "excluded_users"):
                db.execute(cursor, f"DROP TABLE IF EXISTS {table}")
    finally:
        connection.close()
