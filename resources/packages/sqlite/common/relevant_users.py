"""The universe of relevant publisher users."""

from . import db
from .logger import get_logger
from .timing import timed, with_timer_report


@with_timer_report
@timed("compute_relevant_users")
def compute_relevant_users(db_path, output_dir, segments_path, embeddings_path=None, timer_ref=None):
    """The distinct users of the embeddings when given (also per scope), else of the segments."""
    cursor, connection = db.create_cursor(db_path, output_dir)
    source = "embeddings" if embeddings_path is not None else "segments"
    db.attach(cursor, embeddings_path if embeddings_path is not None else segments_path, "source")
    with timer_ref.nested("select_distinct"):
        db.execute(cursor, "DROP TABLE IF EXISTS relevant_publisher_user_ids")
        db.execute(cursor, f"CREATE TABLE relevant_publisher_user_ids AS "
                           f"SELECT DISTINCT user_id FROM source.{source}")
        if embeddings_path is not None:
            db.execute(cursor, "DROP TABLE IF EXISTS relevant_publisher_user_ids_by_scope")
            db.execute(cursor, "CREATE TABLE relevant_publisher_user_ids_by_scope AS "
                               "SELECT DISTINCT user_id, scope FROM source.embeddings")
            db.execute(cursor, "CREATE INDEX relevant_publisher_user_ids_by_scope_scope_index "
                               "ON relevant_publisher_user_ids_by_scope (scope)")
    with timer_ref.nested("count_all"):
        count = cursor.execute("SELECT COUNT(*) FROM relevant_publisher_user_ids").fetchone()[0]
        get_logger().debug("Number of relevant publisher users: %d", count)
    db.detach(cursor, "source")
    connection.commit()
    connection.close()
