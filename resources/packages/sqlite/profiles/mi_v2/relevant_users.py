"""The population of relevant publisher users: the users of the embeddings when there are any,
else those of the segments."""

from . import db
from .error import MediaDcrError
from .timing import timed, with_timer_report


@with_timer_report
@timed("compute_relevant_users")
def compute_relevant_users(db_path, output_dir, segments_path=None, embeddings_path=None, timer_ref=None):
    if embeddings_path is None and segments_path is None:
        raise MediaDcrError.from_safe(
            "Computing the population of publisher users requires either segments or embeddings information")
    cursor, connection = db.create_cursor(db_path, output_dir)
    tables = ["relevant_publisher_user_ids"]
    if embeddings_path is not None:
        db.attach(cursor, embeddings_path, "source")
        selects = ["SELECT DISTINCT user_id FROM source.embeddings",
                   "SELECT DISTINCT user_id, scope FROM source.embeddings"]
        tables.append("relevant_publisher_user_ids_by_scope")
    else:
        db.attach(cursor, segments_path, "source")
        selects = ["SELECT DISTINCT user_id FROM source.segments"]
    with timer_ref.nested("select_distinct"):
        for table, select in zip(tables, selects):
            db.execute(cursor, f"DROP TABLE IF EXISTS {table}")
            db.execute(cursor, f"CREATE TABLE {table} AS {select}")
            db.execute(cursor, f"CREATE INDEX {table}_user_id_index ON {table} (user_id)")
    db.detach(cursor, "source")
    connection.commit()
    connection.close()
