"""The publisher's population: the users (and their scopes) that count as relevant."""

from . import utils
from .error import MediaDcrError
from .logger import logger
from .timing import step, timed

NO_SCOPE = "NO_SCOPE"


def relevant_users(ss, segments_path, embeddings_path):
    """(user_id, scope): the distinct pairs of the embeddings, else every distinct user of the
    segments in the scope "NO_SCOPE"."""
    from pyspark.sql import functions as F

    if embeddings_path is not None:
        return ss.read.parquet(embeddings_path).select("user_id", "scope").distinct()
    if segments_path is not None:
        users = ss.read.parquet(segments_path).select("user_id").distinct()
        return users.withColumn("scope", F.lit(NO_SCOPE))
    raise MediaDcrError.from_safe(
        "Computing the population of publisher users requires either segments or embeddings information")


@timed("compute_relevant_users")
def compute_relevant_users(output_dir, ss, segments_path, embeddings_path, temp_dir):
    with step("relevant_users"):
        users = relevant_users(ss, segments_path, embeddings_path)
        utils.write_parquet(users, "relevant_users.parquet", output_dir, temp_dir)
    logger.info("Computed the relevant users")
