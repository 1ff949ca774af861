"""The relevant publisher users: those that count for insights and audiences, with their scope."""

from . import utils
from .logger import get_logger
from .timing import timed, with_timer_report

logger = get_logger()
NO_SCOPE = "NO_SCOPE"


@with_timer_report
@timed("compute_relevant_users")
def compute_relevant_users(output_dir, ss, matching_path, segments_path=None, embeddings_path=None,
                           temp_dir="/scratch", timer_ref=None):
    """The distinct (user_id, scope) pairs of the embeddings; else the distinct users of the
    segments, else of the matching table, in the scope "NO_SCOPE"."""
    from pyspark.sql import functions as F

    logger.info("Starting with determining relevant publisher user ids")
    with timer_ref.nested("select_distinct"):
        if embeddings_path is not None:
            users = ss.read.parquet(embeddings_path).select("user_id", "scope").distinct()
        else:
            source = segments_path if segments_path is not None else matching_path
            users = ss.read.parquet(source).select("user_id").distinct().withColumn("scope", F.lit(NO_SCOPE))
        utils.write_dataframe_to_parquet(users, output_dir, "relevant_users", temp_dir)
