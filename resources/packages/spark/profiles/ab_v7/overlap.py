"""The overlap of the publisher's users with the advertiser's audience types, and its statistics."""

import os
from dataclasses import asdict, dataclass

from . import utils
from .logger import get_logger
from .rounding import make_add_noise_fn, round_audience_size
from .timing import timed, with_timer_report

logger = get_logger()
METADATA_FILE = "overlap.metadata.json"
STATISTICS_FILE = "overlap.json"


@dataclass
class AudienceCount:
    advertiser_count: int
    overlap_count: int
    advertiser_count_noised: int
    advertiser_count_noised_rounded: int
    overlap_count_noised: int
    overlap_count_noised_rounded: int


@dataclass
class OverlapMetadata:
    audiences: dict  # audience type -> AudienceCount, in ascending order

    @classmethod
    def from_file(cls, path: str) -> "OverlapMetadata":
        document = utils.read_json(path)
        return cls({audience_type: AudienceCount(**counts) for audience_type, counts in document["audiences"].items()})

    def write(self, path: str) -> None:
        utils.write_json(path, {"audiences": {audience_type: asdict(counts)
                                              for audience_type, counts in self.audiences.items()}})


@with_timer_report
@timed("overlap_basic")
def overlap_basic(ss, matching_path, audiences_path, output_dir="/output", temp_dir="/scratch", add_noise=True,
                  timer_ref=None):
    from pyspark.sql import functions as F

    logger.info("Start overlap computation")
    matching = ss.read.parquet(matching_path)
    # The log lines' counts are sums of the counts per audience type, collected once.
    audiences = ss.read.parquet(audiences_path)
    advertiser_counts = [(row["audience_type"], row["advertiser_count"]) for row in
                         audiences.groupBy("audience_type").agg(F.count(F.lit(1)).alias("advertiser_count")).collect()]
    logger.info(f"Read audiences table w/ {sum(count for _, count in advertiser_counts)} entries")
    audiences.show(20)
    with timer_ref.nested("matching"):
        matched = utils.persist(
            matching.join(audiences, "matching_id", "inner")
            .select("user_id", "audience_type", "matching_id")
            .groupBy("user_id", "audience_type")
            .agg(F.min("matching_id").alias("matching_id")))
        overlap_counts = {row["audience_type"]: row["overlap_count"] for row in
                          matched.groupBy("audience_type").agg(F.count(F.lit(1)).alias("overlap_count")).collect()}
        logger.info(f"Number of matched users: {sum(overlap_counts.values())}")
    with timer_ref.nested("overlap_statistics"):
        # Audience types without matched users count 0. Rows without a type form no audience type:
        # they are left out here (a null is no key of the metadata, and read back as the text
        # "null" it would pass for an audience type), though their matches stay in the matched table.
        rows = sorted((audience_type, count, overlap_counts.get(audience_type, 0))
                      for audience_type, count in advertiser_counts if audience_type is not None)
        noise, _ = make_add_noise_fn(add_noise)
        metadata = OverlapMetadata({})
        for audience_type, advertiser_count, overlap_count in rows:
            advertiser_noised = noise(advertiser_count)
            advertiser_rounded = round_audience_size(advertiser_noised)
            overlap_noised = noise(overlap_count)
            metadata.audiences[audience_type] = AudienceCount(
                advertiser_count=advertiser_count,
                overlap_count=overlap_count,
                advertiser_count_noised=advertiser_noised,
                advertiser_count_noised_rounded=advertiser_rounded,
                overlap_count_noised=overlap_noised,
                overlap_count_noised_rounded=min(advertiser_rounded, round_audience_size(overlap_noised)),
            )
    # Its rows are those counted per audience type above.
    utils.write_dataframe_to_parquet(matched.select("user_id", "audience_type", "matching_id"), output_dir,
                                     "overlap", temp_dir, rows=sum(overlap_counts.values()))
    metadata.write(os.path.join(output_dir, METADATA_FILE))
    matched.unpersist()


@with_timer_report
@timed("overlap_statistics")
def overlap_statistics(output_dir, overlap_dir, hide_absolute_values_from_insights, timer_ref=None):
    """The rounded raw sizes of every audience type with an overlap that rounds above 0."""
    metadata = OverlapMetadata.from_file(os.path.join(overlap_dir, METADATA_FILE))
    statistics = []
    for audience_type in sorted(metadata.audiences):
        counts = metadata.audiences[audience_type]
        overlap_size = round_audience_size(counts.overlap_count)
        if overlap_size == 0:
            continue
        hidden = hide_absolute_values_from_insights
        statistics.append({"audience_type": audience_type,
                           "overlap_size": None if hidden else overlap_size,
                           "advertiser_size": None if hidden else round_audience_size(counts.advertiser_count)})
    logger.debug(f"Write overlap statistics to directory: '{output_dir}'")
    utils.write_json(os.path.join(output_dir, STATISTICS_FILE), {"overlap_statistics": statistics})
