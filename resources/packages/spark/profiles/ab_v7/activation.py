"""Audience user lists: the users of a requested audience, created as a table with its size, and
handed out as a CSV file of user ids."""

import json
import os

from . import utils, versions
from .audience import AudiencesJson, has_exclude_seed_audience_enabled, requested_audience_in_audiences_json
from .error import MediaDcrError
from .logger import get_logger
from .segmentation import LeafDatasets, create_segmentation_graph
from .timing import timed, with_timer_report

logger = get_logger()


def _copy_and_read(ss, source: str, temp_dir: str, name: str):
    target = os.path.join(temp_dir, name)
    utils.copy_file_or_dir(source, target)
    return ss.read.parquet(target)


def single_model_results(scored_users_dir: str, none_message: str) -> dict:
    """The results of the one model of "scored_users.json"."""
    entries = utils.read_json(os.path.join(scored_users_dir, "scored_users.json"))["scored_users"]
    if not entries:
        raise MediaDcrError.from_safe(none_message)
    if len(entries) > 1:
        raise MediaDcrError.from_safe("Unable to proceed with scored users originating from multiple model types")
    return entries[0]["results"]


def load_scored_users(ss, requested_audience, scored_users_dir: str, temp_dir: str):
    """The lookalike users ("user_id", "score"), best first, without the seed users when the
    lookalike audience excludes them, else without the compensation rows at the bottom."""
    from pyspark.sql import functions as F

    results = single_model_results(scored_users_dir, "No scored users found, cannot proceed with segmentation")
    scored = _copy_and_read(ss, os.path.join(scored_users_dir, results["path"]), temp_dir, results["path"])
    scored = scored.orderBy(scored["score"].desc())
    seed = (scored["in_overlap"] == F.lit(1)) if versions.INDICATORS_AS_INTEGERS else scored["in_overlap"]
    if has_exclude_seed_audience_enabled(requested_audience):
        kept = scored.filter(~seed)
    else:
        seed_users = scored.filter(seed).count()
        kept = scored.limit(scored.count() - seed_users)
    if not versions.INDICATORS_AS_INTEGERS:
        kept = kept.drop("in_overlap")
    return utils.persist(kept)


def create_audience_user_list(ss, requested_audience, overlap_path, demographics_path, segments_path,
                              relevant_users_path, output_dir="/output", temp_dir="/scratch", scored_users_dir=None):
    from pyspark.sql import functions as F

    os.makedirs(temp_dir, exist_ok=True)
    overlap = _copy_and_read(ss, overlap_path, temp_dir, "overlap.parquet")
    publisher_users = _copy_and_read(ss, relevant_users_path, temp_dir, "relevant_user.parquet")
    lookalike_users = None
    if scored_users_dir is not None:
        lookalike_users = load_scored_users(ss, requested_audience, scored_users_dir, temp_dir)
    if os.path.exists(demographics_path):
        demographics = _copy_and_read(ss, demographics_path, temp_dir, "demographics.parquet")
        overlap = overlap.join(demographics, "user_id", "left_outer")
        publisher_users = publisher_users.join(demographics, "user_id", "left_outer")
    if os.path.exists(segments_path):
        segments = _copy_and_read(ss, segments_path, temp_dir, "segments.parquet")
        segments = utils.persist(segments.groupBy("user_id").agg(F.collect_list("segment").alias("segments")))
        overlap = overlap.join(segments, "user_id", "left_outer")
        publisher_users = publisher_users.join(segments, "user_id", "left_outer")
    overlap = utils.persist(overlap)
    publisher_users = utils.persist(publisher_users)
    graph = create_segmentation_graph(requested_audience.target_ref, requested_audience.audiences_by_id())
    users = graph.run(LeafDatasets(overlap, publisher_users, lookalike_users))
    metadata = utils.write_dataframe_to_parquet(users, output_dir, "users", temp_dir)
    with open(os.path.join(output_dir, "users.metadata.json"), "w") as target:
        json.dump({"size": metadata.num_rows}, target, indent=2)


@with_timer_report
@timed("get_activated_audience")
def get_activated_audience(requested_audience, audience_user_list_path, audiences_json_path, require_is_published,
                           ss, output_dir="/output", temp_dir="/scratch", timer_ref=None):
    logger.debug("Get activated audience")
    if require_is_published:
        audiences_json = AudiencesJson.from_file(audiences_json_path)
        if not requested_audience_in_audiences_json(requested_audience, audiences_json, True):
            raise MediaDcrError.from_safe(
                f"Requested audience '{requested_audience.target_ref}' does not match any existing audiences.")
    with timer_ref.nested("write_audience_user_list"):
        users = ss.read.parquet(audience_user_list_path).select("user_id")
        utils.write_df_as_single_file(users, os.path.join(output_dir, "audience_users.csv"), temp_dir)
