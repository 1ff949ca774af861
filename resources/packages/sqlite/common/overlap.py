"""Overlap of the relevant publisher users with the advertiser's audiences."""

from . import db
from .timing import timed, with_timer_report


@with_timer_report
@timed("compute_overlap")
def compute_overlap(db_path, relevant_users_path, matching_path, audiences_path, output_dir="/output",
                    timer_ref=None):
    """`merged`: distinct (relevant publisher user, audience code) pairs joined through the
    shared matching-id codes; `audience_type_map`: the audiences' map with its codes."""
    cursor, connection = db.create_cursor(db_path, output_dir)
    db.attach(cursor, matching_path, "matching")
    db.attach(cursor, audiences_path, "audiences")
    db.attach(cursor, relevant_users_path, "relevant_users")
    db.execute(cursor, """
        CREATE TABLE merged AS
        SELECT DISTINCT r.user_id AS user_id, a.audience_type AS audience_type
        FROM relevant_users.relevant_publisher_user_ids r
        JOIN matching.publisher p ON p.user_id = r.user_id
        JOIN audiences.advertiser a ON a.matching_id = p.matching_id""")
    db.execute(cursor, "CREATE TABLE audience_type_map (audience_type TEXT)")
    db.execute(cursor, "INSERT INTO audience_type_map (rowid, audience_type) "
                       "SELECT rowid, audience_type FROM audiences.audience_type_map ORDER BY rowid")
    db.execute(cursor, "CREATE INDEX merged_user_id_index ON merged (user_id)")
    for alias in ("matching", "audiences", "relevant_users"):
        db.detach(cursor, alias)
    connection.commit()
    connection.close()
