"""The users of one advertiser audience in the overlap, exported straight from SQLite."""

from . import db
from .error import MediaDcrError


def audience_code(cursor, audience_type, table="overlap.audience_type_map"):
    """The code of an audience name in the overlap's map (a parameter, never SQL text)."""
    row = cursor.execute(f"SELECT rowid FROM {table} WHERE audience_type = ?", (audience_type,)).fetchone()
    if row is None:
        raise MediaDcrError.from_safe(f"Audience type '{audience_type}' does not exist")
    return int(row[0])


def export_retarget_audience(overlap_db_path, audience_type, output_csv_path, output_dir):
    """Writes the user ids of the overlap's rows of the audience, one a line."""
    cursor, connection = db.create_cursor(overlap_db_path, output_dir)
    try:
        code = audience_code(cursor, audience_type, "audience_type_map")
    finally:
        connection.close()
    # The code is an integer read from the database: the query text holds no outside input.
    db.write_csv_file(overlap_db_path, output_csv_path,
                      f"SELECT user_id FROM matched WHERE audience_type = {code} ORDER BY user_id")
